"""One run of a philosophers program (or the yardstick) with its standard
output on a pipe that is drained as fast as it fills.

The reader thread counts every line and notes when each philosopher has
written its first "is thinking." line, the moment the table is seated. A
caller that wants to look at every line (the soak test) passes a consumer,
which is handed the output in whole lines, many at a time, as bytes.

Every run is a context manager: leaving the `with` block kills the process
if it is still alive, so an interrupted script leaves nothing running.
"""

import argparse
import fcntl
import os
import re
import signal
import subprocess
import sys
import threading
import time

F_SETPIPE_SZ = 1031
# A pipe this deep absorbs the moments when the measuring script itself is
# busy (a sweep over 10,000 threads in /proc takes a good fraction of a
# second), so a writer never blocks on a full pipe and pays for a context
# switch the program did not cause.
PIPE_BYTES = 1 << 20
READ_BYTES = 1 << 20

# The index of each thinking line; matched in one pass over a whole chunk,
# which keeps up with the yardstick's hundreds of thousands of lines a
# second while the table is being seated.
FIRST_LINE = re.compile(rb"^Philosopher #(\d+) is thinking\.$", re.MULTILINE)


class WatchedRun:
    def __init__(self, argv, count, consumer=None):
        self.count = count
        self.consumer = consumer
        self.lines = 0
        self.seated_at = None if count > 0 else time.monotonic()
        self.ended_at = None
        self.exit_status = None
        self._seen = bytearray(max(count, 0))
        self._unseen = max(count, 0)
        self._stderr = []
        self.started_at = time.monotonic()
        self.proc = subprocess.Popen(
            argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, bufsize=0, close_fds=True)
        try:
            fcntl.fcntl(self.proc.stdout.fileno(), F_SETPIPE_SZ, PIPE_BYTES)
        except OSError:
            pass  # a smaller pipe only makes the figures a little noisier
        self.seated = threading.Event()
        if self.seated_at is not None:
            self.seated.set()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self._errors = threading.Thread(target=self._read_errors, daemon=True)
        self._errors.start()

    @property
    def pid(self):
        return self.proc.pid

    def philosophers_seen(self):
        """How many distinct philosophers have written a thinking line."""
        return self.count - self._unseen

    def stderr_text(self):
        self._errors.join(timeout=5)
        return b"".join(self._stderr).decode(errors="replace")

    def _read(self):
        fd = self.proc.stdout.fileno()
        partial = b""
        while True:
            chunk = os.read(fd, READ_BYTES)
            if not chunk:
                break
            self.lines += chunk.count(b"\n")
            if self._unseen == 0 and self.consumer is None:
                continue
            last = chunk.rfind(b"\n")
            if last < 0:
                partial += chunk
                continue
            whole = partial + chunk[:last + 1]
            partial = chunk[last + 1:]
            if self._unseen:
                self._note_first_lines(whole)
            if self.consumer is not None:
                self.consumer(whole)
        if partial and self.consumer is not None:
            self.consumer(partial + b"\n")

    def _note_first_lines(self, text):
        seen = self._seen
        for number in FIRST_LINE.findall(text):
            index = int(number)
            if index < self.count and not seen[index]:
                seen[index] = 1
                self._unseen -= 1
        if self._unseen == 0:
            self.seated_at = time.monotonic()
            self.seated.set()

    def _read_errors(self):
        while True:
            chunk = os.read(self.proc.stderr.fileno(), 65536)
            if not chunk:
                return
            self._stderr.append(chunk)

    def wait_seated(self, timeout):
        """True once every philosopher has written its first line; False
        when the time runs out or the process ends first."""
        deadline = time.monotonic() + timeout
        while not self.seated.wait(0.05):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                return self.seated.is_set()
        return True

    def end_with_line(self, timeout=60):
        """Writes the line that ends the run and waits for the process to
        end; returns the seconds from the write to the end."""
        written_at = time.monotonic()
        try:
            self.proc.stdin.write(b"\n")
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        self.exit_status = self.proc.wait(timeout=timeout)
        self.ended_at = time.monotonic()
        self._reader.join(timeout=timeout)
        return self.ended_at - written_at

    def wait_end(self, timeout):
        self.exit_status = self.proc.wait(timeout=timeout)
        self.ended_at = time.monotonic()
        self._reader.join(timeout=timeout)
        return self.exit_status

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        # The pipes reach end of file once the process is gone; only then
        # are they closed, never under a reader that is still in read().
        self._reader.join(timeout=10)
        self._errors.join(timeout=10)
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            try:
                stream.close()
            except OSError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        return False


def _end_on_signal(number, _frame):
    # Unwinds through every `with WatchedRun`, which kills its process.
    sys.exit(128 + number)


def script_arguments(description):
    """Makes SIGTERM and SIGHUP end the script through every `with
    WatchedRun` (so nothing it started is left running) and returns an
    argument parser that already knows --build."""
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, _end_on_signal)
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--build", default="build",
                        help="the build folder (default: build)")
    return parser

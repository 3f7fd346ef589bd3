"""What the kernel knows about a running process, read from /proc.

Processor time is the sum of the scheduler's run time of every thread
(/proc/PID/task/*/schedstat, in nanoseconds): clock ticks are far too coarse
for a table that writes a few hundred lines a second. Context switches are
summed over the threads likewise, voluntary (a thread went to sleep or
waited) and involuntary (it was preempted) apart.
"""

import os
import re
from dataclasses import dataclass

_SWITCHES = re.compile(
    rb"\nvoluntary_ctxt_switches:\s*(\d+)\nnonvoluntary_ctxt_switches:\s*(\d+)")
_PEAK = re.compile(rb"\nVmHWM:\s*(\d+) kB")
_THREADS = re.compile(rb"\nThreads:\s*(\d+)")


@dataclass
class Totals:
    run_ns: int = 0
    voluntary: int = 0
    involuntary: int = 0
    threads: int = 0

    @property
    def switches(self):
        return self.voluntary + self.involuntary

    def __sub__(self, earlier):
        return Totals(self.run_ns - earlier.run_ns,
                      self.voluntary - earlier.voluntary,
                      self.involuntary - earlier.involuntary,
                      self.threads)


def _read(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        return os.read(fd, 8192)
    finally:
        os.close(fd)


def thread_totals(pid):
    """Sums over all threads of the process; threads that end during the
    sweep are skipped."""
    totals = Totals()
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base):
        try:
            schedstat = _read(f"{base}/{tid}/schedstat")
            status = _read(f"{base}/{tid}/status")
        except (FileNotFoundError, ProcessLookupError):
            continue
        switches = _SWITCHES.search(status)
        if switches is None:
            continue
        totals.run_ns += int(schedstat.split()[0])
        totals.voluntary += int(switches.group(1))
        totals.involuntary += int(switches.group(2))
        totals.threads += 1
    return totals


def peak_resident_kib(pid):
    return int(_PEAK.search(_read(f"/proc/{pid}/status")).group(1))


def thread_count(pid):
    return int(_THREADS.search(_read(f"/proc/{pid}/status")).group(1))

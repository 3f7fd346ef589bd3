#!/usr/bin/env python3
"""Soak test: a large table left running, every line checked.

    bench/soak.py [--build DIR] [--count 10000] [--seconds 60]
                  [--programs philosophers-tx,philosophers-sync]

Runs each program in turn with `count` philosophers for `seconds` after the
table is seated, standard output on a pipe, and checks every line it writes
as it comes (bench/transcript_check.py: the form of each line, the order of
each philosopher's lines, neighbours never eating together). Every few
seconds, and for the whole run, it reports the processor share the program
takes: processor time of all its threads over wall time, in cores and as a
share of the machine. Then it ends the run with a line on standard input,
which must end the program with status 0 and nothing on standard error.

Exits with status 0 when every program kept every rule, 1 otherwise. Run
by hand; CI does not run it. Every process it starts is killed before it
returns, however it ends.
"""

import os
import sys
import time

# The helpers beside this script are imported from here, and leave no
# compiled copies in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from proc_figures import peak_resident_kib, thread_totals  # noqa: E402
from transcript_check import TranscriptCheck  # noqa: E402
from watched_run import WatchedRun, script_arguments  # noqa: E402

PROGRAMS = {
    "philosophers-tx": ("philosophers-tx/philosophers-tx",
                        " is done eating. Going back to thinking."),
    "philosophers-sync": ("philosophers-sync/philosophers-sync",
                          " finished eating, goes back to thinking."),
    "philosophers-plain": ("philosophers-plain/philosophers-plain",
                           " finished eating, goes back to thinking."),
}
REPORT_EVERY = 10.0
SEAT_TIMEOUT = 180


def share(spent, seconds):
    cores = spent.run_ns / 1e9 / seconds
    return f"{cores:.2f} cores ({100 * cores / os.cpu_count():.1f}% of the machine)"


def soak(build, name, count, seconds):
    path, closing = PROGRAMS[name]
    check = TranscriptCheck(count, closing)
    print(f"{name}: {count} philosophers for {seconds:.0f} s", flush=True)
    with WatchedRun([os.path.join(build, path), str(count)], count,
                    consumer=check.feed) as run:
        if not run.wait_seated(SEAT_TIMEOUT):
            print(f"  not seated: {run.stderr_text().strip()!r}")
            return False
        print(f"  seated in {run.seated_at - run.started_at:.2f} s")
        first = earlier = thread_totals(run.pid)
        began = earlier_at = time.monotonic()
        while time.monotonic() - began < seconds:
            time.sleep(min(REPORT_EVERY, seconds - (time.monotonic() - began)))
            now, now_at = thread_totals(run.pid), time.monotonic()
            print(f"  {now_at - began:5.1f} s: {share(now - earlier, now_at - earlier_at)},"
                  f" {check.lines} lines, {check.meals} meals,"
                  f" {check.violations} violations", flush=True)
            earlier, earlier_at = now, now_at
        peak = peak_resident_kib(run.pid)
        whole = share(earlier - first, earlier_at - began)
        exit_seconds = run.end_with_line()
        errors = run.stderr_text().strip()
    print(f"  whole run: {whole}; peak resident {peak / 1024:.1f} MiB;"
          f" ended {exit_seconds:.3f} s after the line, status {run.exit_status}")
    print(f"  {check.lines} lines checked, {check.meals} meals,"
          f" {check.philosophers_heard()} of {count} philosophers heard from,"
          f" {check.violations} violations")
    for example in check.examples:
        print(f"    {example}")
    if errors:
        print(f"  standard error: {errors!r}")
    return check.violations == 0 and run.exit_status == 0 and not errors


def main():
    parser = script_arguments(__doc__.split("\n")[0])
    parser.add_argument("--count", type=int, default=10000)
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--programs", default="philosophers-tx,philosophers-sync")
    args = parser.parse_args()
    kept = True
    for name in args.programs.split(","):
        kept = soak(args.build, name, args.count, args.seconds) and kept
    print("every rule kept" if kept else "RULES BROKEN")
    sys.exit(0 if kept else 1)


if __name__ == "__main__":
    main()

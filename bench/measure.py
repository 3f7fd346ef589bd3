#!/usr/bin/env python3
"""Measures the three programs side by side with their yardstick.

    bench/measure.py [--build DIR] [--rounds 3] [--sizes 1000,10000]
                     [--warm-up 5] [--window 10] [--json FILE]
    bench/measure.py --build DIR --largest
    bench/measure.py ... --cpus 0-3      (every process on processors 0-3)

Each round runs, for every size in turn, the short yardstick, the
lock-guarded and the unguarded table, the long yardstick and the
transactional table, one at a time, each with standard output on a pipe.
After the table is seated (every philosopher has written its first line)
and a warm-up, a window of fixed length is measured:

  processor time per status line   scheduler run time of all threads
  context switches per status line voluntary and involuntary, all threads
  peak resident memory per philosopher   VmHWM / n
  start-up                         from starting the process to the last
                                   philosopher's first thinking line
  exit                             from writing the input line to the end
                                   of the process

Each program is compared with its own yardstick from the same round
(ratios, and differences for switches), and the medians over the rounds are
checked against the aims. Absolute figures drift between runs on a shared
machine; only figures from one round are compared with each other.

--largest finds how many philosophers each program and the yardstick can
start here, by asking for more threads than the machine allows. It uses up
the machine's threads for a moment: run it alone, and only now and then.

Run by hand; CI does not run it. Every process it starts is killed before
it returns, however it ends.
"""

import json
import os
import statistics
import sys
import time

# The helpers beside this script are imported from here, and leave no
# compiled copies in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from proc_figures import peak_resident_kib, thread_count, thread_totals  # noqa: E402
from watched_run import WatchedRun, script_arguments  # noqa: E402

# Name, path under the build folder, extra arguments before the count, and
# the yardstick it is held against.
PROGRAMS = {
    "yardstick-short": ("bench/yardstick", ["short"], None),
    "philosophers-sync": ("philosophers-sync/philosophers-sync", [],
                          "yardstick-short"),
    "philosophers-plain": ("philosophers-plain/philosophers-plain", [],
                           "yardstick-short"),
    "yardstick-long": ("bench/yardstick", ["long"], None),
    "philosophers-tx": ("philosophers-tx/philosophers-tx", [],
                        "yardstick-long"),
}

# How many more context switches per line than its yardstick each program
# may cost: one forced wait per cycle is a quarter of a switch per line.
SWITCH_ALLOWANCE = {
    "philosophers-sync": 0.35,
    "philosophers-plain": 0.55,
    "philosophers-tx": 0.35,
}
GROWTH_LIMIT = 1.15      # processor time per line, largest size / smallest
TX_PROCESSOR_LIMIT = 1.3  # transactional table / long yardstick, largest size
FRAME_LIMIT = 1.2        # memory, start-up and exit / yardstick
LARGEST_SHARE = 0.95     # largest count / the yardstick's

SEAT_TIMEOUT = 180


# Set by --cpus: the processors every measured process is confined to.
CONFINE_TO = []


def argv_of(build, name, count):
    path, extra, _ = PROGRAMS[name]
    return [*CONFINE_TO, os.path.join(build, path), *extra, str(count)]


def sample(run):
    """Thread totals with the line count at the moment of the sweep. The
    sweep takes a while with many threads, so the count is taken on both
    sides and the middle used."""
    lines_before, at_before = run.lines, time.monotonic()
    totals = thread_totals(run.pid)
    lines_after, at_after = run.lines, time.monotonic()
    return totals, (lines_before + lines_after) / 2, (at_before + at_after) / 2


def measure(build, name, count, warm_up, window):
    with WatchedRun(argv_of(build, name, count), count) as run:
        if not run.wait_seated(SEAT_TIMEOUT):
            raise RuntimeError(f"{name} {count}: not seated; stderr: "
                               f"{run.stderr_text().strip()}")
        startup = run.seated_at - run.started_at
        time.sleep(warm_up)
        first, first_lines, first_at = sample(run)
        time.sleep(window)
        last, last_lines, last_at = sample(run)
        peak = peak_resident_kib(run.pid)
        exit_seconds = run.end_with_line()
        if run.exit_status != 0:
            raise RuntimeError(f"{name} {count}: exit status "
                               f"{run.exit_status}")
    spent = last - first
    lines = last_lines - first_lines
    seconds = last_at - first_at
    return {
        "cpu_us_per_line": spent.run_ns / 1000 / lines,
        "switches_per_line": spent.switches / lines,
        "voluntary_per_line": spent.voluntary / lines,
        "involuntary_per_line": spent.involuntary / lines,
        "peak_kib_per_philosopher": peak / count,
        "startup_s": startup,
        "exit_s": exit_seconds,
        "lines_per_s": lines / seconds,
        "cores": spent.run_ns / 1e9 / seconds,
        "threads": last.threads,
    }


def available(build, names):
    present = []
    for name in names:
        if os.access(os.path.join(build, PROGRAMS[name][0]), os.X_OK):
            present.append(name)
        else:
            print(f"note: {name} is not built in {build}; skipped",
                  file=sys.stderr)
    return present


def run_rounds(build, names, sizes, rounds, warm_up, window):
    results = {size: {name: [] for name in names} for size in sizes}
    for round_number in range(1, rounds + 1):
        for size in sizes:
            for name in names:
                figures = measure(build, name, size, warm_up, window)
                results[size][name].append(figures)
                print(f"round {round_number} n={size} {name}: "
                      f"{figures['cpu_us_per_line']:.1f} us/line, "
                      f"{figures['switches_per_line']:.3f} switches/line, "
                      f"{figures['lines_per_s']:.0f} lines/s",
                      file=sys.stderr, flush=True)
    return results


def median_of(runs, key):
    return statistics.median(run[key] for run in runs)


def paired(runs, against, key, combine):
    """Median over the rounds of combine(program, yardstick), each pair
    from one round."""
    return statistics.median(
        combine(mine[key], theirs[key]) for mine, theirs in zip(runs, against))


COLUMNS = [
    ("cpu_us_per_line", "us/line", "{:.2f}"),
    ("switches_per_line", "sw/line", "{:.3f}"),
    ("peak_kib_per_philosopher", "KiB/phil", "{:.2f}"),
    ("startup_s", "start s", "{:.3f}"),
    ("exit_s", "exit s", "{:.3f}"),
    ("lines_per_s", "lines/s", "{:.0f}"),
    ("cores", "cores", "{:.2f}"),
]


def print_table(results):
    for size, by_name in results.items():
        print(f"\nn = {size} (medians over {len(next(iter(by_name.values())))}"
              f" rounds; beside each program its figure / its yardstick's,"
              f" or for switches the difference)")
        print(f"{'':20}" + "".join(f"{title:>18}" for _, title, _ in COLUMNS))
        for name, runs in by_name.items():
            yardstick = PROGRAMS[name][2]
            cells = []
            for key, _, form in COLUMNS:
                cell = form.format(median_of(runs, key))
                if yardstick in by_name and key != "lines_per_s":
                    theirs = by_name[yardstick]
                    if key == "switches_per_line":
                        cell += " ({:+.2f})".format(
                            paired(runs, theirs, key, lambda a, b: a - b))
                    elif key != "cores":
                        cell += " ({:.2f}x)".format(
                            paired(runs, theirs, key, lambda a, b: a / b))
                cells.append(f"{cell:>18}")
            print(f"{name:20}" + "".join(cells))


def verdict(ok):
    return "met" if ok else "MISSED"


def check_aims(results):
    sizes = sorted(results)
    print("\nAims")
    small, large = sizes[0], sizes[-1]
    for name in results[large]:
        if len(sizes) > 1:
            growth = paired(results[large][name], results[small][name],
                            "cpu_us_per_line", lambda a, b: a / b)
            print(f"  {name}: processor time per line at n={large} is "
                  f"{growth:.2f}x that at n={small} (at most "
                  f"{GROWTH_LIMIT}x): {verdict(growth <= GROWTH_LIMIT)}")
    for size in sizes:
        by_name = results[size]
        for name, runs in by_name.items():
            yardstick = PROGRAMS[name][2]
            if yardstick not in by_name:
                continue
            theirs = by_name[yardstick]
            extra = paired(runs, theirs, "switches_per_line",
                           lambda a, b: a - b)
            allowed = SWITCH_ALLOWANCE[name]
            print(f"  {name} n={size}: switches per line {extra:+.3f} beside"
                  f" the yardstick (at most +{allowed}): "
                  f"{verdict(extra <= allowed)}")
            for key, what in (("peak_kib_per_philosopher", "peak memory"),
                              ("startup_s", "start-up"), ("exit_s", "exit")):
                ratio = paired(runs, theirs, key, lambda a, b: a / b)
                print(f"  {name} n={size}: {what} {ratio:.2f}x the "
                      f"yardstick's (at most {FRAME_LIMIT}x): "
                      f"{verdict(ratio <= FRAME_LIMIT)}")
            if name == "philosophers-tx" and size == large:
                ratio = paired(runs, theirs, "cpu_us_per_line",
                               lambda a, b: a / b)
                print(f"  {name} n={size}: processor time per line "
                      f"{ratio:.2f}x the yardstick's (at most "
                      f"{TX_PROCESSOR_LIMIT}x): "
                      f"{verdict(ratio <= TX_PROCESSOR_LIMIT)}")


# Threads of every program besides its philosophers: the main thread and
# the one that waits for an interrupt.
OTHER_THREADS = 2


def largest_count(build, name, asked):
    """Starts `name` with more philosophers than the machine has threads for
    and counts the philosophers that were running when the start-up failed.
    Threads started just before the failure may not have written a line
    yet, so the count is the larger of the philosophers heard from and the
    most threads the process was seen to have."""
    with WatchedRun(argv_of(build, name, asked), asked) as run:
        most = 0
        while run.proc.poll() is None and not run.seated.is_set():
            try:
                most = max(most, thread_count(run.pid) - OTHER_THREADS)
            except (FileNotFoundError, ProcessLookupError, AttributeError):
                break  # gone, or going (a zombie has no thread count)
            time.sleep(0.002)
        if run.seated.is_set():
            run.end_with_line()
            return asked, "no failure: every philosopher started", 0
        run.wait_end(SEAT_TIMEOUT)
        return (max(most, run.philosophers_seen()), run.stderr_text().strip(),
                run.exit_status)


def probe_largest(build):
    with open("/proc/sys/kernel/pid_max") as f:
        asked = int(f.read()) + 1000
    names = available(build, ["yardstick-short", "philosophers-sync",
                              "philosophers-plain", "philosophers-tx"])
    found = {}
    for name in names:
        count, message, status = largest_count(build, name, asked)
        found[name] = count
        print(f"{name}: {count} philosophers started of {asked} asked; "
              f"exit status {status}; standard error: {message!r}")
        time.sleep(2)  # let the machine take back the threads
    yardstick = found.get("yardstick-short")
    if yardstick:
        for name, count in found.items():
            if name != "yardstick-short":
                share = count / yardstick
                print(f"  {name}: {share:.3f} of the yardstick's (at least "
                      f"{LARGEST_SHARE}): {verdict(share >= LARGEST_SHARE)}")
    return found


def main():
    parser = script_arguments(__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--sizes", default="1000,10000")
    parser.add_argument("--warm-up", type=float, default=5.0)
    parser.add_argument("--window", type=float, default=10.0)
    parser.add_argument("--programs", default=",".join(PROGRAMS),
                        help="comma-separated subset of " + ",".join(PROGRAMS))
    parser.add_argument("--cpus",
                        help="confine every process to these processors "
                             "(a taskset list such as 0-3), to see how the "
                             "figures depend on how far the work spreads")
    parser.add_argument("--json", help="also write every figure to FILE")
    parser.add_argument("--largest", action="store_true",
                        help="only find the largest count each can start")
    args = parser.parse_args()

    if args.cpus:
        CONFINE_TO[:] = ["taskset", "-c", args.cpus]
    if args.largest:
        found = probe_largest(args.build)
        if args.json:
            with open(args.json, "w") as f:
                json.dump({"largest": found}, f, indent=1)
        return
    names = available(args.build, args.programs.split(","))
    sizes = [int(size) for size in args.sizes.split(",")]
    results = run_rounds(args.build, names, sizes, args.rounds, args.warm_up,
                         args.window)
    print_table(results)
    check_aims(results)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({str(size): runs for size, runs in results.items()}, f,
                      indent=1)


if __name__ == "__main__":
    main()

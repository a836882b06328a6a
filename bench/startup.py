#!/usr/bin/env python3
"""Start-up benchmark: one-line messages, velpack, velunpack and velcrack against tr.

Runs `velpack -s 2 -g 4` on the line "This is a test", and `velunpack -s 2`
and `velcrack` on the code text it makes, each against `tr a-z A-Z` on the
same line, standard input a regular file and standard output /dev/null. A batch of --runs runs
of the program, then a batch of tr, each batch through the launcher
(bench/launch.cpp -n), alternated for --pairs pairs; prints the mean time of
a run (median over the batches), the median of the pairwise time ratios and
their spread, the median ratio of CPU times (which waiting for a processor
on a busy machine leaves out), and the page faults of a run.

    python3 bench/startup.py [--build DIR] [--work DIR] [--runs N] [--pairs N]

The build must have been configured with -DVEL_BENCHMARKS=ON.
"""

import argparse
import os
import statistics
import subprocess
import sys

LINE = b"This is a test\n"


def batch(launcher, command, input_path, runs):
    """Returns (mean wall seconds of a run, mean CPU seconds of a run, mean
    minor faults of a run)."""
    line = subprocess.run([launcher, "-n", str(runs), input_path] + command, stdout=subprocess.PIPE, check=True,
                          text=True).stdout
    fields = dict(item.split("=") for item in line.split())
    if fields["status"] != "0":
        sys.exit("benchmark: %s ended with status %s" % (" ".join(command), fields["status"]))
    return float(fields["wall"]), float(fields["user"]) + float(fields["sys"]), int(fields["minflt"])


def compare(launcher, command, baseline, input_path, runs, pairs):
    """Alternates batches of command and baseline, the first of each pair
    changing from pair to pair. Returns the two lists of times of a run, the
    ratios pair by pair, the median ratio of CPU times and the faults of a
    run of each."""
    times = ([], [])
    cpu = ([], [])
    faults = ([], [])
    batch(launcher, command, input_path, runs)  # warm-up
    batch(launcher, baseline, input_path, runs)
    for pair in range(pairs):
        order = (0, 1) if pair % 2 == 0 else (1, 0)
        for i in order:
            wall, seconds, minflt = batch(launcher, (command, baseline)[i], input_path, runs)
            times[i].append(wall)
            cpu[i].append(seconds)
            faults[i].append(minflt)
    ratios = [a / b for a, b in zip(*times)]
    cpu_ratio = statistics.median(a / b for a, b in zip(*cpu))
    return times, ratios, cpu_ratio, [statistics.median(f) for f in faults]


def run(build, work, runs, pairs, label=""):
    """Prints the start-up table for the programs of one build."""
    velpack = os.path.abspath(os.path.join(build, "velpack", "velpack"))
    velunpack = os.path.abspath(os.path.join(build, "velunpack", "velunpack"))
    velcrack = os.path.abspath(os.path.join(build, "velcrack", "velcrack"))
    launcher = os.path.abspath(os.path.join(build, "bench", "vellaunch"))
    for path in (velpack, velunpack, velcrack, launcher):
        if not os.access(path, os.X_OK):
            sys.exit("benchmark: %s is missing; configure with -DVEL_BENCHMARKS=ON and build" % path)
    os.makedirs(work, exist_ok=True)
    line = os.path.join(work, "line")
    code = os.path.join(work, "linecode")
    with open(line, "wb") as out:
        out.write(LINE)
    with open(line, "rb") as source, open(code, "wb") as out:
        subprocess.run([velpack, "-s", "2", "-g", "4"], stdin=source, stdout=out, check=True)

    print("start-up%s: one-line message from a regular file, %d pairs of %d runs alternated, output to /dev/null"
          % (label, pairs, runs))
    print("(goal: program/tr <= 0.8)")
    print("%-24s %9s %9s %8s %13s %8s %15s" % ("program", "program", "tr", "/tr", "spread of /tr", "cpu/tr",
                                                "faults, tr"))
    cases = [
        ("velpack -s 2 -g 4", [velpack, "-s", "2", "-g", "4"], line),
        ("velunpack -s 2", [velunpack, "-s", "2"], code),
        ("velcrack", [velcrack], code),
    ]
    for name, command, input_path in cases:
        times, ratios, cpu_ratio, faults = compare(launcher, command, ["tr", "a-z", "A-Z"], input_path, runs, pairs)
        print("%-24s %7.3fms %7.3fms %8.2f %6.2f-%-6.2f %8.2f %7d %7d" % (
            name, 1000 * statistics.median(times[0]), 1000 * statistics.median(times[1]), statistics.median(ratios),
            min(ratios), max(ratios), cpu_ratio, faults[0], faults[1]), flush=True)


def add_options(parser, prefix=""):
    """The options of the batches, --runs and --pairs, after prefix."""
    parser.add_argument("--%sruns" % prefix, type=int, default=200, help="runs in a start-up batch (default: 200)")
    parser.add_argument("--%spairs" % prefix, type=int, default=15, help="pairs of start-up batches (default: 15)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="build directory (default: build)")
    parser.add_argument("--work", default="/tmp/velbench", help="directory for the inputs (default: /tmp/velbench)")
    add_options(parser)
    args = parser.parse_args()
    run(args.build, args.work, args.runs, args.pairs)


if __name__ == "__main__":
    main()

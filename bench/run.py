#!/usr/bin/env python3
"""Whole-process benchmark of velpack and velunpack against their floor.

Makes the inputs (a single line of random ASCII letters, digits, spaces and
some punctuation, and the code text that `velpack -s 7 -g 5 -l 10` makes of
it), then runs each program, its floor (bench/floor.cpp: reading and a result
of the same size, no cipher work) and its `tr` baseline alternately, round
after round, each through the launcher (bench/launch.cpp), which reports wall
time and peak resident memory. Prints the medians of the pairwise time
ratios, the peak memory against the result size, and how time and memory
grow with the input size; then the start-up benchmark (bench/startup.py).

    python3 bench/run.py [--build DIR]... [--work DIR] [--rounds N] [--size MIB]

--build may be given several times, say for builds with different
-DVEL_KERNELS: each build is measured in turn, and a last table puts their
ratios side by side. Each build must have been configured with
-DVEL_BENCHMARKS=ON. The inputs (up to 256 MiB and their code text) are kept
in --work, /tmp/velbench by default.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys

import startup

MIB = 1 << 20

# Letters three times as often as digits and spaces; a few punctuation marks,
# which velpack drops.
POOL = (b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ" * 3 + b"0123456789" * 4 + b" " * 40 +
        b".,;:!?'-()\"/" * 2)


def make_text(path, size):
    """A single line of size random bytes from POOL, no line feed."""
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    table = bytes(POOL[i % len(POOL)] for i in range(256))
    rng = random.Random(size)
    with open(path + ".tmp", "wb") as out:
        left = size
        while left > 0:
            n = min(left, 16 * MIB)
            out.write(rng.randbytes(n).translate(table))
            left -= n
    os.replace(path + ".tmp", path)


def make_code(velpack, text, path):
    if os.path.exists(path) and os.path.getmtime(path) >= max(os.path.getmtime(text), os.path.getmtime(velpack)):
        return
    with open(text, "rb") as source, open(path + ".tmp", "wb") as out:
        subprocess.run([velpack, "-s", "7", "-g", "5", "-l", "10"], stdin=source, stdout=out, check=True)
    os.replace(path + ".tmp", path)


def output_size(command, input_path):
    with open(input_path, "rb") as source:
        result = subprocess.run(command, stdin=source, stdout=subprocess.PIPE, check=True)
    return len(result.stdout)


class Launcher:
    def __init__(self, path):
        self.path = path

    def run(self, command, input_path, pipe=False):
        """Returns (wall seconds, peak resident KiB, CPU seconds)."""
        argv = [self.path] + (["-p"] if pipe else []) + [input_path] + command
        line = subprocess.run(argv, stdout=subprocess.PIPE, check=True, text=True).stdout
        fields = dict(item.split("=") for item in line.split())
        if fields["status"] != "0":
            sys.exit("benchmark: %s ended with status %s" % (" ".join(command), fields["status"]))
        return float(fields["wall"]), int(fields["maxrss_kib"]), float(fields["user"]) + float(fields["sys"])


def alternate(launcher, commands, input_path, rounds, pipe=False):
    """Runs the commands in turn, round after round, starting each round with
    the next command so that none always follows the same one. Returns the
    lists of wall times and of CPU times of each command."""
    times = [[] for _ in commands]
    cpu = [[] for _ in commands]
    for command in commands:  # warm-up: page cache, binaries, memory
        launcher.run(command, input_path, pipe)
    for r in range(rounds):
        for k in range(len(commands)):
            i = (r + k) % len(commands)
            wall, _, seconds = launcher.run(commands[i], input_path, pipe)
            times[i].append(wall)
            cpu[i].append(seconds)
    return times, cpu


def median_ratio(a, b):
    return statistics.median(x / y for x, y in zip(a, b))


def run_build(args, build, label):
    """Measures the programs of one build; returns their lines for the table
    of builds: (name, program/floor, program/tr)."""
    velpack = os.path.abspath(os.path.join(build, "velpack", "velpack"))
    velunpack = os.path.abspath(os.path.join(build, "velunpack", "velunpack"))
    floor = os.path.abspath(os.path.join(build, "bench", "velfloor"))
    launcher = Launcher(os.path.abspath(os.path.join(build, "bench", "vellaunch")))
    for path in (velpack, velunpack, floor, launcher.path):
        if not os.access(path, os.X_OK):
            sys.exit("benchmark: %s is missing; configure with -DVEL_BENCHMARKS=ON and build" % path)
    os.makedirs(args.work, exist_ok=True)

    def inputs(mib):
        text = os.path.join(args.work, "text%d" % mib)
        code = os.path.join(args.work, "code%d" % mib)
        make_text(text, mib * MIB)
        make_code(velpack, text, code)
        return text, code

    def cases(mib):
        text, code = inputs(mib)
        return [
            ("velpack -s 7 -g 5 -l 10", [velpack, "-s", "7", "-g", "5", "-l", "10"], text, ["tr", "a-z", "A-Z"]),
            ("velpack -s 7", [velpack, "-s", "7"], text, ["tr", "a-z", "A-Z"]),
            ("velpack -s 7 -g 1", [velpack, "-s", "7", "-g", "1"], text, ["tr", "a-z", "A-Z"]),
            ("velunpack -s 7", [velunpack, "-s", "7"], code, ["tr", "-d", " \n"]),
        ]

    print("input%s: %d MiB single line; code text of velpack -s 7 -g 5 -l 10; %d rounds, medians; output to /dev/null"
          % (label, args.size, args.rounds))
    print()
    print("time, standard input a regular file (goal: program/floor <= 1.25; velunpack/tr <= 1); the same ratio of")
    print("CPU times as well, which waiting for a processor on a busy machine leaves out")
    print("%-24s %9s %9s %9s %8s %8s %8s" % ("program", "program", "floor", "tr", "/floor", "/tr", "cpu/floor"))
    results = []
    summary = []
    for name, command, input_path, tr in cases(args.size):
        size = output_size(command, input_path)
        floor_command = [floor, str(size), str(os.path.getsize(input_path))]
        times, cpu = alternate(launcher, [command, floor_command, tr], input_path, args.rounds)
        results.append((name, command, input_path, size, floor_command))
        summary.append((name, median_ratio(times[0], times[1]), median_ratio(times[0], times[2])))
        print("%-24s %8.3fs %8.3fs %8.3fs %8.2f %8.2f %8.2f" % (
            name, statistics.median(times[0]), statistics.median(times[1]), statistics.median(times[2]),
            summary[-1][1], summary[-1][2], median_ratio(cpu[0], cpu[1])), flush=True)

    print()
    print("time, standard input a pipe (fed by a helper process in 128 KiB writes)")
    print("%-24s %9s %9s %8s %8s" % ("program", "program", "floor", "/floor", "cpu/floor"))
    for name, command, input_path, size, floor_command in results:
        times, cpu = alternate(launcher, [command, floor_command], input_path, args.rounds, pipe=True)
        print("%-24s %8.3fs %8.3fs %8.2f %8.2f" % (name, statistics.median(times[0]), statistics.median(times[1]),
                                                   median_ratio(times[0], times[1]), median_ratio(cpu[0], cpu[1])),
              flush=True)

    print()
    print("peak resident memory (goal: at most the result size + 16 MiB)")
    print("%-24s %10s %10s %10s %10s" % ("program", "result", "file", "pipe", "over"))
    for name, command, input_path, size, _ in results:
        file_peak = max(launcher.run(command, input_path)[1] for _ in range(3))
        pipe_peak = max(launcher.run(command, input_path, pipe=True)[1] for _ in range(3))
        over = max(file_peak, pipe_peak) * 1024 - size
        print("%-24s %7.1fMiB %7.1fMiB %7.1fMiB %7.1fMiB" % (name, size / MIB, file_peak / 1024, pipe_peak / 1024,
                                                             over / MIB), flush=True)

    if not args.no_linearity:
        growth(args, launcher, cases, results)
    if not args.no_startup:
        print()
        startup.run(build, args.work, args.startup_runs, args.startup_pairs, label)
    return summary


def growth(args, launcher, cases, results):
    print()
    print("growth (regular file; linear when time/MiB stays put and peak - result does not grow)")
    print("%-24s %6s %9s %10s %10s %10s" % ("program", "input", "time", "time/MiB", "result", "peak-result"))
    sizes = (16, 64, 256)
    for name, *_ in results:
        runs = [next((c, i) for n, c, i, _ in cases(mib) if n == name) for mib in sizes]
        # The sizes in turn, round after round, like the programs above.
        walls = [[] for _ in sizes]
        peaks = [0 for _ in sizes]
        for r in range(1 + max(3, args.rounds // 2)):
            for k, (command, input_path) in enumerate(runs):
                wall, peak, _ = launcher.run(command, input_path)
                if r > 0:
                    walls[k].append(wall)
                    peaks[k] = max(peaks[k], peak * 1024)
        for k, mib in enumerate(sizes):
            command, input_path = runs[k]
            size = output_size(command, input_path)
            wall = statistics.median(walls[k])
            print("%-24s %4dMiB %8.3fs %8.2fms %7.1fMiB %7.1fMiB" % (name, mib, wall, 1000 * wall / mib, size / MIB,
                                                                  (peaks[k] - size) / MIB), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", action="append", help="build directory, may be repeated (default: build)")
    parser.add_argument("--work", default="/tmp/velbench", help="directory for the inputs (default: /tmp/velbench)")
    parser.add_argument("--rounds", type=int, default=11, help="rounds of the alternation (default: 11)")
    parser.add_argument("--size", type=int, default=64, help="input size in MiB (default: 64)")
    parser.add_argument("--no-linearity", action="store_true", help="skip the 16/64/256 MiB series")
    parser.add_argument("--no-startup", action="store_true", help="skip the start-up benchmark")
    startup.add_options(parser, "startup-")
    args = parser.parse_args()
    builds = args.build or ["build"]

    summaries = []
    for k, build in enumerate(builds):
        if k > 0:
            print()
        label = " (%s)" % build if len(builds) > 1 else ""
        summaries.append(run_build(args, build, label))
    if len(builds) > 1:
        print()
        print("builds side by side, standard input a regular file: program/floor, program/tr")
        for number, build in enumerate(builds, 1):
            print("build %d: %s" % (number, build))
        print("%-24s" % "program" + "".join(" %17s" % ("build %d" % number) for number in range(1, len(builds) + 1)))
        for i, (name, _, _) in enumerate(summaries[0]):
            print("%-24s" % name + "".join(" %8.2f %8.2f" % (s[i][1], s[i][2]) for s in summaries))


if __name__ == "__main__":
    main()

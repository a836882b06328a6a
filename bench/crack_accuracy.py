#!/usr/bin/env python3
"""Accuracy of velcrack on English text that its statistics were not built
from: the units (glosses and example sentences, fortunes, paragraphs) that
crack/gen_model_table.py holds out of each of its sources, WordNet
(wordnet-base), the fortune collections (fortunes, fortunes-min) and The
Devil's Dictionary (dict-devil).

Cuts messages from those units, whole words from a random word on, until
they reach a length band (counted in the symbols that velpack keeps),
encodes each with velpack under a random 64-bit shift, group size and line
size, runs `velcrack -n 3` of each build on the code text and counts the
messages whose true shift comes first, and those where it is among the
first three. Prints, per source and band, the rates of every build side by
side and the goals; a rate below its goal is marked with '<'.

    python3 bench/crack_accuracy.py [--build [NAME=]DIR ...] [--samples N] [--seed S]

For example, the statistics before and after a change:
    python3 bench/crack_accuracy.py --build old=build-old --build new=build
"""

import argparse
import concurrent.futures
import importlib.util
import os
import random
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (name, shortest, longest, goal for the first place, goal for the first
# three, in percent)
BANDS = [
    ("3-5", 3, 5, 92.0, 99.0),
    ("6-11", 6, 11, 99.5, None),
    ("12-29", 12, 29, 99.9, None),
    ("30+", 30, 200, 100.0, None),
]
SOURCES = ["wordnet", "fortunes", "devil"]


def load_generator():
    path = os.path.join(ROOT, "crack", "gen_model_table.py")
    spec = importlib.util.spec_from_file_location("gen_model_table", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def messages(units, normalise, shortest, longest, count, rng):
    """count messages of whole words whose kept length is in the band."""
    out = []
    while len(out) < count:
        words = rng.choice(units)
        start = rng.randrange(len(words))
        target = rng.randint(shortest, longest)
        for end in range(start + 1, len(words) + 1):
            text = " ".join(words[start:end])
            kept = len(normalise(text))
            if kept >= target:
                if shortest <= kept <= longest:
                    out.append(text)
                break
    return out


def trial(builds, text, rng_seed):
    """For each build: (true shift first, true shift among the first three)."""
    rng = random.Random(rng_seed)
    shift = rng.randint(-(1 << 63), (1 << 63) - 1)
    group = rng.randint(0, 10)
    line = rng.randint(0, 6)
    code = subprocess.run([os.path.join(builds[0][1], "velpack", "velpack"), "-s", str(shift), "-g", str(group),
                           "-l", str(line)], input=text + "\n", capture_output=True, text=True, check=True).stdout
    results = []
    for _, build in builds:
        lines = subprocess.run([os.path.join(build, "velcrack", "velcrack"), "-n", "3"], input=code,
                               capture_output=True, text=True, check=True).stdout.splitlines()
        shifts = [int(candidate.split("\t", 1)[0]) for candidate in lines]
        results.append((shifts[0] == shift % 37, shift % 37 in shifts))
    return results, text


def rate(hits, total):
    return 100.0 * hits / total


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", action="append", help="[NAME=]DIR of a build; may be given again")
    parser.add_argument("--samples", type=int, default=2000, help="messages per source and band")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--misses", action="store_true", help="list the messages the last build ranks wrong")
    args = parser.parse_args()
    builds = []
    for given in args.build or [os.path.join(ROOT, "build")]:
        name, _, folder = given.rpartition("=")
        builds.append((name or os.path.basename(os.path.normpath(folder)), folder))

    generator = load_generator()
    held_out = {}
    for source in SOURCES:
        units = [unit.split() for unit in generator.held_out(source)]
        held_out[source] = [words for words in units if words]
    rng = random.Random(args.seed)
    print("held-out text: " + ", ".join(f"{s} {sum(len(w) for w in held_out[s])} words" for s in SOURCES) +
          f"; {args.samples} messages per source and band")
    print(f"{'':9}{'':7}" + "".join(f"{name + ' first':>13}{name + ' top 3':>13}" for name, _ in builds) +
          f"{'goal first':>12}{'goal top 3':>12}")
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for source in SOURCES:
            for band, shortest, longest, goal, goal_three in BANDS:
                texts = messages(held_out[source], generator.normalise, shortest, longest, args.samples, rng)
                seeds = [rng.getrandbits(64) for _ in texts]
                results = list(pool.map(lambda ts: trial(builds, *ts), zip(texts, seeds)))
                line = f"{source:<9}{band:<7}"
                for b in range(len(builds)):
                    first = rate(sum(r[b][0] for r, _ in results), len(results))
                    three = rate(sum(r[b][1] for r, _ in results), len(results))
                    line += f"{first:11.2f}%{'<' if first < goal else ' '}"
                    line += f"{three:11.2f}%{'<' if goal_three is not None and three < goal_three else ' '}"
                line += f"{goal:11.1f}%" + (f"{goal_three:11.1f}%" if goal_three is not None else f"{'-':>12}")
                print(line, flush=True)
                if args.misses:
                    for r, text in results:
                        if not r[-1][0]:
                            print(f"         missed: {text}")


if __name__ == "__main__":
    main()

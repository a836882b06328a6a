#!/usr/bin/env python3
"""Accuracy of velcrack on English text that its statistics were not built
from: the paragraphs of The Devil's Dictionary that crack/gen_model_table.py
holds out (Debian package dict-devil).

Cuts messages from those paragraphs, whole words from a random word on,
until they reach a length band (counted in the symbols that velpack keeps),
encodes each with velpack under a random 64-bit shift, group size and line
size, runs `velcrack -n 1` on the code text and counts the messages whose
true shift comes first. Prints the hit rate of each band against its goal.

    python3 bench/crack_accuracy.py [--build DIR] [--samples N] [--seed S]
"""

import argparse
import concurrent.futures
import importlib.util
import os
import random
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (name, shortest, longest, goal in percent)
BANDS = [
    ("3-5", 3, 5, 85.0),
    ("6-11", 6, 11, 99.0),
    ("12-29", 12, 29, 99.9),
    ("30+", 30, 200, 100.0),
]


def load_generator():
    path = os.path.join(ROOT, "crack", "gen_model_table.py")
    spec = importlib.util.spec_from_file_location("gen_model_table", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def messages(paragraphs, normalise, shortest, longest, count, rng):
    """count messages of whole words whose kept length is in the band."""
    out = []
    while len(out) < count:
        words = rng.choice(paragraphs)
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


def trial(build, text, rng_seed):
    rng = random.Random(rng_seed)
    shift = rng.randint(-(1 << 63), (1 << 63) - 1)
    group = rng.randint(0, 10)
    line = rng.randint(0, 6)
    code = subprocess.run([os.path.join(build, "velpack", "velpack"), "-s", str(shift), "-g", str(group),
                           "-l", str(line)], input=text + "\n", capture_output=True, text=True, check=True).stdout
    best = subprocess.run([os.path.join(build, "velcrack", "velcrack"), "-n", "1"], input=code,
                          capture_output=True, text=True, check=True).stdout
    return int(best.split("\t", 1)[0]) == shift % 37, text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--samples", type=int, default=2000, help="messages per band")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--misses", action="store_true", help="list the messages ranked wrong")
    args = parser.parse_args()

    generator = load_generator()
    held_out = [p.split() for p in generator.devil_split()[1]]
    held_out = [words for words in held_out if words]
    rng = random.Random(args.seed)
    print(f"held-out text: {sum(len(w) for w in held_out)} words; {args.samples} messages per band")
    print(f"{'band':>6} {'hits':>11} {'rate':>8} {'goal':>7}")
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for name, shortest, longest, goal in BANDS:
            texts = messages(held_out, generator.normalise, shortest, longest, args.samples, rng)
            seeds = [rng.getrandbits(64) for _ in texts]
            results = list(pool.map(lambda ts: trial(args.build, *ts), zip(texts, seeds)))
            hits = sum(hit for hit, _ in results)
            rate = 100.0 * hits / len(results)
            mark = "" if rate >= goal else "  below the goal"
            print(f"{name:>6} {hits:>5}/{len(results):<5} {rate:7.2f}% {goal:6.1f}%{mark}")
            if args.misses:
                for hit, text in results:
                    if not hit:
                        print(f"         missed: {text}")


if __name__ == "__main__":
    main()

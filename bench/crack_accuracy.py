#!/usr/bin/env python3
"""Accuracy of velcrack on English text that its statistics were not built
from: the units (glosses and example sentences, fortunes, paragraphs) that
crack/gen_model_table.py holds out of each of its sources, WordNet
(wordnet-base), the fortune collections (fortunes, fortunes-min) and The
Devil's Dictionary (dict-devil); and the fortunes about computers and
software (computers, debian, linux, linuxcookie, perl), which the statistics
never use, as short technical text ("computing").

Cuts messages from those units, whole words from a random word on, until
they reach a length band (counted in the symbols that velpack keeps),
encodes each with velpack under a random 64-bit shift, group size and line
size, runs `velcrack -n 3` of each build on the code text and counts the
messages whose true shift comes first, and those where it is among the
first three. Prints, per source and band, the rates of every build side by
side and the goals; a rate below its goal is marked with '<'.

    python3 bench/crack_accuracy.py [--build [NAME=]DIR ...] [--samples N] [--seed S]

With --words, single words instead: lower-case words of letters alone of 3
to 8 letters from Debian's wamerican (/usr/share/dict/american-english),
drawn from the SCOWL words that the generator holds out of velcrack's
lexicon (held_out_word), each encoded and ranked as above. Prints per length
how often the true shift comes first, how often among the first three, and
how often the first reading is no word at all: a reading is a word when each
of its words (between spaces) is in some SCOWL list of any size, is a lemma
of WordNet or a form of one, or is a number.

With --spaceless, the messages of the held-out texts as above with their
spaces removed (MEETATNOON), cut to the bands by the symbols left.

With --language CODE (de, fr, es, it, nl, pt, sv), the held-out units of
that language's sources instead (the generator's LANGUAGES), with the goals
of the other languages below.

With --messages, the judge of every language: short real messages, the
translations that the message catalogues of installed programs hold
(/usr/share/locale/LANG/LC_MESSAGES/*.mo, read by msgunfmt; pt takes pt and
pt_BR), which no statistic is built from; format directives (%s, %1$d,
{0}) and the accelerator marks & and _ are dropped. Each language is run
with --lang (a code, auto, or "own": each language's own code).

--lang CODE passes -lang CODE to velcrack (default: none).

For example, the statistics before and after a change:
    python3 bench/crack_accuracy.py --build old=build-old --build new=build
    python3 bench/crack_accuracy.py --words --build old=build-old --build new=build
"""

import argparse
import concurrent.futures
import importlib.util
import os
import random
import re
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (name, shortest, longest, goal for the first place, goal for the first
# three, in percent)
BANDS = [
    ("3-5", 3, 5, 94.0, 98.0),
    ("6-11", 6, 11, 99.5, None),
    ("12-29", 12, 29, 100.0, None),
    ("30+", 30, 200, 100.0, None),
]
SOURCES = ["wordnet", "fortunes", "devil", "computing"]
LANGUAGE = ["en"]  # whose held-out text is measured
COMPUTING = ["computers", "debian", "linux", "linuxcookie", "perl"]
WORD_LIST = "/usr/share/dict/american-english"
# (name, shortest, longest, goal for the first place, goal for the first
# three, most readings that are no word first, in percent)
WORD_BANDS = [(str(n), n, n, None, None, None) for n in range(3, 9)] + [("3-5", 3, 5, 95.0, 99.5, 0.5)]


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


LANG = []  # -lang CODE for velcrack


def trial(builds, text, rng_seed, lang=None):
    """For each build: (true shift first, true shift among the first three)."""
    rng = random.Random(rng_seed)
    shift = rng.randint(-(1 << 63), (1 << 63) - 1)
    group = rng.randint(0, 10)
    line = rng.randint(0, 6)
    code = subprocess.run([os.path.join(builds[0][1], "velpack", "velpack"), "-s", str(shift), "-g", str(group),
                           "-l", str(line)], input=text + "\n", capture_output=True, text=True, check=True).stdout
    results = []
    for _, build in builds:
        extra = ["-lang", lang] if lang else LANG
        lines = subprocess.run([os.path.join(build, "velcrack", "velcrack"), "-n", "3"] + extra, input=code,
                               capture_output=True, text=True, check=True).stdout.splitlines()
        shifts = [int(candidate.split("\t", 1)[0]) for candidate in lines]
        results.append((shifts[0] == shift % 37, shift % 37 in shifts, lines[0].split("\t", 1)[1]))
    return results, text


def reference_words(generator):
    """Every word that some list knows, as velpack keeps it: the SCOWL lists
    of every size and kind, the lemmas of WordNet and their forms."""
    known = set()
    for name in os.listdir(generator.SCOWL):
        with open(os.path.join(generator.SCOWL, name), encoding="latin-1") as data:
            known.update(generator.normalise(line) for line in data if line.strip().isascii())
    for part in ("noun", "verb", "adj", "adv"):
        with open(os.path.join(generator.WORDNET, "index." + part), encoding="latin-1") as data:
            for line in data:
                if not line.startswith(" "):
                    lemma = line.split(" ", 1)[0]
                    known.update(generator.normalise(lemma.replace("_", " ")).split())
                    known.update(generator.normalise(f) for f in generator.regular_forms(lemma, part))
        with open(os.path.join(generator.WORDNET, part + ".exc"), encoding="latin-1") as data:
            known.update(generator.normalise(w) for line in data for w in line.split())
    return known


def is_words(reading, known):
    return all(w in known or w.isdigit() for w in reading.split())


def word_mode(args, builds, generator, rng):
    """The true shift of single held-out words, per length."""
    with open(WORD_LIST, encoding="latin-1") as data:
        listed = sorted({w.strip() for w in data if re.fullmatch(r"[a-z]+", w.strip())})
    held = [w for w in listed if generator.held_out_word(w.upper())]
    known = reference_words(generator)
    print(f"held-out words of {WORD_LIST}: {len(held)} of {len(listed)} lower-case words; "
          f"at most {args.samples} of each length")
    print(f"{'':6}{'words':>6}" + "".join(f"{name + ' first':>13}{name + ' top 3':>13}{name + ' no word':>15}"
                                           for name, _ in builds) +
          f"{'goal first':>12}{'goal top 3':>12}{'goal no word':>14}")
    by_length = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for n in range(3, 9):
            words = [w for w in held if len(w) == n]
            if len(words) > args.samples:
                words = rng.sample(words, args.samples)
            seeds = [rng.getrandbits(64) for _ in words]
            by_length[n] = list(pool.map(lambda ts: trial(builds, *ts), zip(words, seeds)))
    for band, shortest, longest, goal, goal_three, goal_none in WORD_BANDS:
        results = [r for n in range(shortest, longest + 1) for r in by_length[n]]
        line = f"{band:<6}{len(results):>6}"
        for b in range(len(builds)):
            first = rate(sum(r[b][0] for r, _ in results), len(results))
            three = rate(sum(r[b][1] for r, _ in results), len(results))
            none = rate(sum(not is_words(r[b][2], known) for r, _ in results), len(results))
            line += f"{first:11.2f}%{'<' if goal is not None and first < goal else ' '}"
            line += f"{three:11.2f}%{'<' if goal_three is not None and three < goal_three else ' '}"
            line += f"{none:13.2f}%{'>' if goal_none is not None and none > goal_none else ' '}"
        for g in (goal, goal_three):
            line += f"{g:11.1f}%" if g is not None else f"{'-':>12}"
        line += f"{goal_none:13.1f}%" if goal_none is not None else f"{'-':>14}"
        print(line, flush=True)
        if args.misses and shortest == longest:
            for r, word in results:
                if not r[-1][0]:
                    print(f"         missed: {word} read as {r[-1][2]}" +
                          ("" if is_words(r[-1][2], known) else " (no word)"))


# (name, shortest, longest, goal first with -lang CODE, goal among the
# first three with -lang CODE, goal first with -lang auto), in percent
MESSAGE_BANDS = [
    ("3-5", 3, 5, None, 85.0, None),
    ("6-11", 6, 11, 95.0, None, 92.0),
    ("12-29", 12, 29, 99.5, None, 99.0),
    ("30+", 30, 200, 100.0, None, 100.0),
]
JUDGE_LANGUAGES = ["en", "de", "fr", "es", "it", "nl", "pt", "sv"]


def catalogue_messages(code):
    """The translated messages of the installed programs' catalogues of a
    language, each once, as plain text."""
    import glob
    found = set()
    for locale in (["pt", "pt_BR"] if code == "pt" else [code]):
        for path in sorted(glob.glob(f"/usr/share/locale/{locale}/LC_MESSAGES/*.mo")):
            listing = subprocess.run(["msgunfmt", "--no-wrap", path], capture_output=True).stdout.decode("utf-8", "replace")
            for entry in re.findall(r'^msgstr(?:\[\d+\])? "(.*)"$', listing, flags=re.M):
                text = entry.encode("latin-1", "backslashreplace").decode("unicode_escape", "ignore")
                text = re.sub(r"%(\d+\$)?[-+ #0']*(\*|\d+)?(\.(\*|\d+))?[hlLqjzt]*[a-zA-Z%]|\{\d*\}|[&_]", " ", text)
                text = " ".join(text.split())
                if text:
                    found.add(text)
    return sorted(found)


def message_mode(args, builds, generator, rng):
    """Each language's short real messages, by band."""
    print(f"{'':4}{'band':7}{'lang':6}{'messages':>9}" +
          "".join(f"{name + ' first':>13}{name + ' top 3':>13}" for name, _ in builds) +
          f"{'goal first':>12}{'goal top 3':>12}")
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for code in JUDGE_LANGUAGES:
            catalogue = catalogue_messages(code)
            for band, shortest, longest, goal, goal_three, goal_auto in MESSAGE_BANDS:
                texts = [t for t in catalogue if shortest <= len(generator.normalise(t)) <= longest]
                texts = rng.sample(texts, min(args.samples, len(texts)))
                seeds = [rng.getrandbits(64) for _ in texts]
                for lang in args.lang or ["own"]:
                    used = code if lang == "own" else lang
                    results = list(pool.map(lambda ts: trial(builds, ts[0], ts[1], used), zip(texts, seeds)))
                    line = f"{code:<4}{band:<7}{used:<6}{len(results):>9}"
                    first_goal = goal_auto if used == "auto" else goal
                    three_goal = None if used == "auto" else goal_three
                    for b in range(len(builds)):
                        first = rate(sum(r[b][0] for r, _ in results), max(len(results), 1))
                        three = rate(sum(r[b][1] for r, _ in results), max(len(results), 1))
                        line += f"{first:11.2f}%{'<' if first_goal is not None and first < first_goal else ' '}"
                        line += f"{three:11.2f}%{'<' if three_goal is not None and three < three_goal else ' '}"
                    line += f"{first_goal:11.1f}%" if first_goal is not None else f"{'-':>12}"
                    line += f"{three_goal:11.1f}%" if three_goal is not None else f"{'-':>12}"
                    print(line, flush=True)
                    if args.misses:
                        for r, text in results:
                            if not r[-1][0]:
                                print(f"         missed: {text} read as {r[-1][2]}")


def held_out_units(generator, source):
    if source == "computing":
        return generator.fortune_units(COMPUTING)
    return generator.held_out(source, LANGUAGE[0])


def rate(hits, total):
    return 100.0 * hits / total


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", action="append", help="[NAME=]DIR of a build; may be given again")
    parser.add_argument("--samples", type=int, default=2000,
                        help="messages per source and band (words per length with --words)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--misses", action="store_true", help="list the messages the last build ranks wrong")
    parser.add_argument("--words", action="store_true", help="single held-out words of a word list instead")
    parser.add_argument("--spaceless", action="store_true", help="messages of held-out text without their spaces")
    parser.add_argument("--language", help="held-out text of this language (de, fr, es, it, nl, pt, sv)")
    parser.add_argument("--messages", action="store_true", help="the message catalogues of every language")
    parser.add_argument("--lang", action="append",
                        help="-lang of velcrack (with --messages: a code, auto or own; may be given again)")
    parser.add_argument("--source", action="append",
                        help="measure this source only (the messages are those of a whole run); may be given again")
    args = parser.parse_args()
    builds = []
    for given in args.build or [os.path.join(ROOT, "build")]:
        name, _, folder = given.rpartition("=")
        builds.append((name or os.path.basename(os.path.normpath(folder)), folder))

    generator = load_generator()
    rng = random.Random(args.seed)
    if args.messages:
        message_mode(args, builds, generator, rng)
        return
    if args.lang:
        LANG[:] = ["-lang", args.lang[0]]
    if args.words:
        word_mode(args, builds, generator, rng)
        return
    if args.language:
        LANGUAGE[0] = args.language
        SOURCES[:] = list(generator.LANGUAGES[args.language][1])
    held_out = {}
    for source in SOURCES:
        units = [unit.split() for unit in held_out_units(generator, source)]
        held_out[source] = [words for words in units if words]
    normalise = generator.normalise
    if args.spaceless:
        def normalise(text):
            return generator.normalise(text).replace(" ", "")
    print("held-out text: " + ", ".join(f"{s} {sum(len(w) for w in held_out[s])} words" for s in SOURCES) +
          f"; {args.samples} messages per source and band" + (", without spaces" if args.spaceless else ""))
    print(f"{'':10}{'':7}" + "".join(f"{name + ' first':>13}{name + ' top 3':>13}" for name, _ in builds) +
          f"{'goal first':>12}{'goal top 3':>12}")
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for source in SOURCES:
            for band, shortest, longest, goal, goal_three in BANDS:
                texts = messages(held_out[source], normalise, shortest, longest, args.samples, rng)
                if args.spaceless:
                    texts = ["".join(text.split()) for text in texts]
                seeds = [rng.getrandbits(64) for _ in texts]
                if args.source and source not in args.source:
                    continue
                results = list(pool.map(lambda ts: trial(builds, *ts), zip(texts, seeds)))
                line = f"{source:<10}{band:<7}"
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
                            print(f"         missed: {text} read as {r[-1][2]}")


if __name__ == "__main__":
    main()

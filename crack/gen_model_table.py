#!/usr/bin/env python3
"""Generates crack/model_table.cpp: the English statistics by which velcrack
ranks the shifts of a message.

- Symbol triples: the cost of each symbol of the alphabet after any two
  symbols, in eighths of a bit (-8 log2 P), from interpolated absolute
  discounting over triples, pairs and single symbols.
- Words: the most frequent words, each with the cost of the word as the
  next word of a text (-8 log2 of its share of all words), and the cost of
  a word outside them (-8 log2 of the share of words outside them), whose
  spelling the triples then judge.
- The table by which two costs are added as probabilities.

The text is normalised as velpack would keep it: ASCII letters in capitals,
digits and spaces; everything else is dropped, white space becomes one
space. Each unit (a gloss, an example sentence, a fortune, a paragraph)
starts after two spaces, so that a message's first symbol is predicted as
the start of a sentence.

Sources (Debian packages of today's English prose and older public-domain
prose):
- wordnet-base: the glosses and example sentences of WordNet 3.0
  (WordNet 3.0 licence, permissive);
- fortunes, fortunes-min: the fortune collections, less those about
  computers and software and the one of texts to translate (BSD licence of
  fortune-mod, as the packages' copyright file gives it);
- dict-devil: Ambrose Bierce's The Devil's Dictionary (1911, public
  domain).
Every fourth unit of each source is held out for the accuracy benchmark
(bench/crack_accuracy.py), so that it is never tested on training text.

Usage: gen_model_table.py > crack/model_table.cpp
"""
import collections
import gzip
import math
import os
import re
import sys

ALPHABET = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
SYMBOLS = len(ALPHABET)
DEVIL = "/usr/share/dictd/devil.dict.dz"
WORDNET = "/usr/share/wordnet"
FORTUNES = "/usr/share/games/fortunes"
# Collections about computers and software, pictures, and texts to translate.
FORTUNES_LEFT_OUT = {"art", "ascii-art", "computers", "debian", "linux", "linuxcookie", "perl", "translate-me"}
DISCOUNT = 0.75
WORDS = 16000       # the most frequent words kept
MAX_COST = 255      # costs are stored in one byte
HELD_OUT_EVERY = 4  # every fourth unit of each source


def normalise(text):
    """The text as velpack keeps it, white space folded to single spaces."""
    kept = re.sub(r"[^A-Za-z0-9\s]", "", text).upper()
    return " ".join(kept.split())


def devil_units():
    """The paragraphs of the dictionary proper, after its preface."""
    with gzip.open(DEVIL, "rt", encoding="latin-1") as data:
        text = data.read()
    text = text[text.index("ABASEMENT, n."):]
    return [p for p in re.split(r"\n\s*\n", text) if p.strip()]


def wordnet_units():
    """Each definition and each example sentence of every gloss."""
    units = []
    for part in ("adj", "adv", "noun", "verb"):
        with open(os.path.join(WORDNET, "data." + part), encoding="latin-1") as data:
            for line in data:
                if line.startswith("  ") or " | " not in line:
                    continue
                gloss = line.split(" | ", 1)[1]
                units += re.findall(r'"([^"]*)"', gloss)
                units += [d for d in re.sub(r'"[^"]*"', ";", gloss).split(";") if d.strip()]
    return units


def fortune_units():
    """Each fortune of the collections, in order of file name."""
    units = []
    for name in sorted(os.listdir(FORTUNES)):
        path = os.path.join(FORTUNES, name)
        if "." in name or name in FORTUNES_LEFT_OUT or not os.path.isfile(path):
            continue
        with open(path, encoding="latin-1") as data:
            fortunes = re.split(r"^%\n", data.read(), flags=re.M)
        # Without the attribution that ends many of them: a name and a title.
        units += [f for f in (re.split(r"^\s+--\s", f, maxsplit=1, flags=re.M)[0] for f in fortunes) if f.strip()]
    return units


SOURCES = {"wordnet": wordnet_units, "fortunes": fortune_units, "devil": devil_units}


def split(units):
    """(training units, held-out units)."""
    held = [u for i, u in enumerate(units) if i % HELD_OUT_EVERY == 0]
    train = [u for i, u in enumerate(units) if i % HELD_OUT_EVERY != 0]
    return train, held


def held_out(source):
    """The held-out units of one source, as written there."""
    return split(SOURCES[source]())[1]


def training_units():
    units = []
    for read in SOURCES.values():
        units += [normalise(u) for u in split(read())[0]]
    return [u for u in units if u]


def cost(probability):
    return min(MAX_COST, max(0, round(-8 * math.log2(probability))))


def triple_costs(units):
    codes = {c: i for i, c in enumerate(ALPHABET)}
    tri = collections.Counter()
    for unit in units:
        seq = [0, 0] + [codes[c] for c in unit] + [0]
        for i in range(2, len(seq)):
            tri[(seq[i - 2], seq[i - 1], seq[i])] += 1
    bi = collections.Counter()
    uni = collections.Counter()
    for (a, b, c), n in tri.items():
        bi[(b, c)] += n
        uni[c] += n
    total = sum(uni.values())

    def discounted(counts, context_of, lower):
        context_total = collections.Counter()
        context_kinds = collections.Counter()
        for key, n in counts.items():
            context_total[context_of(key)] += n
            context_kinds[context_of(key)] += 1

        def p(key):
            ctx = context_of(key)
            n_ctx = context_total[ctx]
            if n_ctx == 0:
                return lower(key)
            return (max(counts[key] - DISCOUNT, 0) + DISCOUNT * context_kinds[ctx] * lower(key)) / n_ctx
        return p

    p1 = lambda key: (uni[key[-1]] + 1) / (total + SYMBOLS)
    p2 = discounted(bi, lambda k: k[0], p1)
    p3 = discounted(tri, lambda k: k[:2], lambda k: p2(k[1:]))
    return [cost(p3((a, b, c))) for a in range(SYMBOLS) for b in range(SYMBOLS) for c in range(SYMBOLS)]


def word_costs(units):
    """({word: cost} of the most frequent words, cost of any other word).
    Ties in frequency are broken alphabetically, so the choice is stable."""
    counts = collections.Counter(w for unit in units for w in unit.split())
    total = sum(counts.values())
    kept = sorted(counts.items(), key=lambda item: (-item[1], item[0]))[:WORDS]
    other = total - sum(n for _, n in kept)
    return {w: cost(n / total) for w, n in kept}, cost(other / total)


def log_add_costs():
    """8 log2(1 + 2^(-d/8)) for each difference d of two costs, up to the
    first d at which it rounds to 0: a + b as probabilities costs
    min(a, b) less this."""
    table = []
    d = 0
    while True:
        value = round(8 * math.log2(1 + 2 ** (-d / 8)))
        if value == 0:
            return table
        table.append(value)
        d += 1


def write_bytes(out, name, values):
    out.write(f"constexpr std::array<std::uint8_t, {len(values)}> {name} = {{\n")
    for i in range(0, len(values), 24):
        out.write("    " + ", ".join(str(c) for c in values[i:i + 24]) + ",\n")
    out.write("};\n\n")


def main():
    units = training_units()
    triples = triple_costs(units)
    words, other = word_costs(units)
    longest = max(len(w) for w in words)
    by_length = [sorted(w for w in words if len(w) == n) for n in range(longest + 1)]

    out = sys.stdout
    out.write("// Generated by crack/gen_model_table.py from WordNet 3.0 (wordnet-base),\n")
    out.write("// the fortune collections (fortunes, fortunes-min) and The Devil's\n")
    out.write("// Dictionary (dict-devil). Do not edit: run the script again.\n")
    out.write('#include "model.hpp"\n\n')
    out.write("namespace crack::model {\n\nnamespace {\n\n")
    write_bytes(out, "triples", triples)
    out.write(f"constexpr std::array<std::string_view, {longest + 1}> words = {{\n")
    for group in by_length:
        text = "".join(group)
        for i in range(0, max(len(text), 1), 96):
            out.write(f'    "{text[i:i + 96]}"\n')
        out.write("    ,\n")
    out.write("};\n\n")
    write_bytes(out, "wordCosts", [words[w] for group in by_length for w in group])
    write_bytes(out, "logAdd", log_add_costs())
    out.write("}  // namespace\n\n")
    out.write("std::span<const std::uint8_t> tripleCosts() noexcept { return triples; }\n")
    out.write("std::span<const std::string_view> wordsByLength() noexcept { return words; }\n")
    out.write("std::span<const std::uint8_t> wordCostsByLength() noexcept { return wordCosts; }\n")
    out.write(f"unsigned otherWordCost() noexcept {{ return {other}; }}\n")
    out.write("std::span<const std::uint8_t> logAddCosts() noexcept { return logAdd; }\n\n")
    out.write("}  // namespace crack::model\n")


if __name__ == "__main__":
    main()

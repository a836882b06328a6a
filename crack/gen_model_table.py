#!/usr/bin/env python3
"""Generates crack/tables/<code>.cpp: the statistics of one language (en,
de, fr, es, it, nl, pt, sv) by which velcrack ranks the shifts of a message.
English is described first; the other languages follow (LANGUAGES).

- Symbol triples: the cost of each symbol of the alphabet after any two
  symbols, in eighths of a bit (-8 log2 P), from interpolated absolute
  discounting over triples, pairs and single symbols.
- Words: the most frequent words, each with the cost of the word as the
  next word of a text (-8 log2 of its share of all words), and the cost of
  a word outside them (-8 log2 of the share of words outside them), whose
  spelling the triples then judge.
- The lexicon: the words of English word lists up to LEXICON_LONGEST
  symbols, each with a class that says how common it is (see
  lexicon_classes), stored sorted by length and then alphabetically, each
  word written as the number of leading symbols it shares with the word
  before it and the rest; every BLOCK-th word starts a block and is written
  whole, so that a word is found by a binary search over the blocks. The
  cost of a listed word is that of its class and length, below the cost of
  any string of the same length that is no listed word, so that a real word
  never loses to a string that is no word; the common words above keep
  their own cost where it is lower.
- The table by which two costs are added as probabilities.
- For each length, the least cost of a one-word text of that length that
  is no listed word (see non_word_costs): a split of a run of letters into
  words must not make a string that is no word cheaper than that.

- The cost of the end of a text after any two symbols, by the triples of
  the text with its spaces folded: a text seldom ends with a space.

The entries of dictionaries are read without a part of speech written in
single letters (training_text). The text is kept as velpack keeps a line:
white space becomes one space and is trimmed at the ends, then everything
but ASCII letters (in capitals), digits and spaces is dropped, so a mark
between two spaces leaves two. Each unit (a gloss, an example sentence, a
fortune, a paragraph) starts after two spaces, so that a message's first symbol is predicted as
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

Sources of the lexicon:
- scowl: SCOWL, Kevin Atkinson's Spell Checker Oriented Word Lists, the
  English and American words and contractions of sizes 10 to 50 (the sizes
  of Debian's wamerican), less one word in eight chosen by a hash of the
  word (held_out_word), which bench/crack_accuracy.py draws its words from
  (SCOWL's licence: use for any purpose with its copyright notice kept);
- wordnet-base: the lemmas of WordNet 3.0 of letters alone, their irregular
  forms (the .exc files) and the regular forms made from them (plural,
  -s, -ed, -ing), ranked by what WordNet knows of them (wordnet_words);
- COMPUTING below: abbreviations and words of computing that are common
  today, listed here.

Sources of the other languages (only those whose licence lets the
statistics ship under the project's MIT licence with their notices; the
rest of Debian's texts and word lists of these languages are under the GPL
or other copyleft licences):
- unicode-cldr-core: the Unicode CLDR's names, phrases and emoji
  annotations of each language (common/main, common/annotations; Unicode
  licence, permissive), every language;
- fortunes-es: Spanish fortunes (presumed public domain, as its copyright
  file says; the GPL there covers the package's code only);
- fortunes-it: Italian fortunes (public domain);
- wspanish: Spanish word list (public domain);
- wdutch: OpenTaal's Dutch word list (BSD or CC BY 3.0, BSD chosen);
- tesseract-ocr-deu, -fra, -spa, -ita, -por, -swe: the word lists in
  Tesseract's models of each language (Apache 2.0), every language but
  English and Dutch.
Every fourth unit of each source is held out as for English. The words of
a word list take LIST_CLASS; a word of the text in no list takes
NAME_CLASS, or TEXT_CLASS where the language has no list, and all take the
class that their count in the training text says when that is commoner.

The alphabet is read from codec/include/vel/codec.hpp and written into the
table, whose static_assert compares it with the codec's.

Usage: gen_model_table.py CODE > crack/tables/CODE.cpp
  for code in en de fr es it nl pt sv; do
      python3 crack/gen_model_table.py $code > crack/tables/$code.cpp; done
"""
import collections
import gzip
import heapq
import math
import os
import re
import subprocess
import sys
import zlib
import xml.etree.ElementTree

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def codec_alphabet():
    """The alphabet as the codec's public header writes it."""
    with open(os.path.join(ROOT, "codec", "include", "vel", "codec.hpp"), encoding="utf-8") as header:
        return re.search(r'inline constexpr std::string_view alphabet = "([^"]*)";', header.read()).group(1)


ALPHABET = codec_alphabet()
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
SCOWL = "/usr/share/dict/scowl"
SCOWL_SIZES = [10, 20, 35, 40, 50]  # those of Debian's wamerican
HELD_OUT_WORDS = 8  # one SCOWL word in eight, by a hash of the word
LEXICON_LONGEST = 6  # longer words are told well enough by their letters
BLOCK = 32           # words of the lexicon per block, the first written whole
CLASS_STEP = 4       # half a bit between two classes of words
TEXT_WORD_COUNT = 2  # how often a word of the training text occurs to be listed
SQUEEZE = 32         # the costs of known words squeezed into 4 bits
WORDNET_CLASS = 5    # words of WordNet alone, in lower case there
DROP_NAMES = False
RARE_CLASS = 6
NAME_CLASS = 7       # names and abbreviations of WordNet alone, words of the text alone
# Abbreviations and words of computing common today, with their forms.
COMPUTING = """
    ai api apis app apps bios blog blogs bug bugs cache cd cds config cpu cpus css csv csvs dns doc docs dvd dvds
    email emails emoji faq faqs ftp gif gifs git gps gpu gpus hdmi html http https iphone id ids info inbox ios
    ip jpeg jpg json lan laptop laptops lcd led linux log logged logging login logins logout logs mp3 mp4 ok
    online offline os pc pcs pdf pdfs pin pins png qr ram repo repos rom router rss sms spam sql ssd ssh tcp
    tv tvs txt udp unix url urls usb vpn wan web webcam website wifi wiki www xml yaml zip zipped zips
    ascii async await bool cli enum enums gui hex int ints lambda regex sha stderr stdin stdout struct sudo
    toml tuple tuples utf uuid
"""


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


def package_files(packages, folder):
    """The files that Debian packages install right in folder, sorted by name."""
    listed = subprocess.run(["dpkg-query", "-L"] + packages, capture_output=True, text=True, check=True).stdout
    return sorted(path for path in listed.split("\n")
                  if os.path.dirname(path) == folder and os.path.isfile(path))


def fortunes_of(paths, encoding="latin-1"):
    """Each fortune of the collections at paths, less their indexes (.dat)
    and links (.u8)."""
    units = []
    for path in paths:
        if path.endswith((".dat", ".u8")):
            continue
        with open(path, encoding=encoding, errors="replace") as data:
            fortunes = re.split(r"^%\n", data.read(), flags=re.M)
        # Without the attribution that ends many of them: a name and a title.
        units += [f for f in (re.split(r"^\s+--\s", f, maxsplit=1, flags=re.M)[0] for f in fortunes) if f.strip()]
    return units


def fortune_units(only=None):
    """Each English fortune of the collections (fortunes, fortunes-min), in
    order of file name: those not left out, or those named in only."""
    paths = [p for p in package_files(["fortunes", "fortunes-min"], FORTUNES)
             if ((os.path.basename(p) in only) if only is not None else (os.path.basename(p) not in FORTUNES_LEFT_OUT))]
    return fortunes_of(paths)


SOURCES = {"wordnet": wordnet_units, "fortunes": fortune_units, "devil": devil_units}

CLDR = "/usr/share/unicode/cldr/common"


CLDR_SHORT = {"abbreviated", "narrow", "short"}  # forms that are no words of prose (Jan., km, h)
CLDR_SKIPPED = {"pattern", "dateFormatItem", "intervalFormatItem", "numberingSystem", "symbol", "eraAbbr",
                "eraNarrow", "characters"}  # characters: the letters of the alphabet, listed


def cldr_units(locales):
    """Every text of the CLDR's data of the locales (names of languages,
    countries, months, units, phrases) and each emoji's annotations, less
    placeholders, patterns of dates and numbers, symbols, the lists of
    letters, and the abbreviated, narrow and short forms."""
    units = []

    def walk(element, folder):
        if element.tag in CLDR_SKIPPED or element.get("type") in CLDR_SHORT or element.get("alt") in CLDR_SHORT:
            return
        text = (element.text or "").strip()
        if text and not re.search(r"[{}#]|^[\d\W]*$", text):
            units.extend(text.split("|") if folder == "annotations" else [text])
        for child in element:
            walk(child, folder)
    for folder in ("main", "annotations"):
        for locale in locales:
            walk(xml.etree.ElementTree.parse(os.path.join(CLDR, folder, locale + ".xml")).getroot(), folder)
    return units


def fortune_package_units(package, folder):
    return lambda: fortunes_of(package_files([package], folder), "utf-8")


# code: (name, {source: units}, word lists, the packages of each source)
LANGUAGES = {
    "de": ("German", {"cldr": lambda: cldr_units(["de"])}, ["tesseract:deu"],
           ["unicode-cldr-core", "tesseract-ocr-deu"]),
    "fr": ("French", {"cldr": lambda: cldr_units(["fr"])}, ["tesseract:fra"],
           ["unicode-cldr-core", "tesseract-ocr-fra"]),
    "es": ("Spanish", {"cldr": lambda: cldr_units(["es"]),
                       "fortunes": fortune_package_units("fortunes-es", FORTUNES + "/es")},
           ["/usr/share/dict/spanish", "tesseract:spa"],
           ["unicode-cldr-core", "fortunes-es", "wspanish", "tesseract-ocr-spa"]),
    "it": ("Italian", {"cldr": lambda: cldr_units(["it"]),
                       "fortunes": fortune_package_units("fortunes-it", FORTUNES + "/it")},
           ["tesseract:ita"], ["unicode-cldr-core", "fortunes-it", "tesseract-ocr-ita"]),
    # OpenTaal's list alone: with Tesseract's too, the words of one length
    # pass the 64 KiB that the lexicon's offsets reach.
    "nl": ("Dutch", {"cldr": lambda: cldr_units(["nl"])}, ["/usr/share/dict/dutch"], ["unicode-cldr-core", "wdutch"]),
    "pt": ("Portuguese", {"cldr": lambda: cldr_units(["pt", "pt_PT"])}, ["tesseract:por"],
           ["unicode-cldr-core", "tesseract-ocr-por"]),
    "sv": ("Swedish", {"cldr": lambda: cldr_units(["sv"])}, ["tesseract:swe"],
           ["unicode-cldr-core", "tesseract-ocr-swe"]),
}
ENGLISH_PACKAGES = ["wordnet-base", "fortunes", "fortunes-min", "dict-devil", "scowl"]
LIST_CLASS = 4   # a word of a word list, as one of SCOWL's size 50
TEXT_CLASS = 6   # a word of the text where the language has no list


def sources_of(code):
    return SOURCES if code == "en" else LANGUAGES[code][1]


def split(units):
    """(training units, held-out units)."""
    held = [u for i, u in enumerate(units) if i % HELD_OUT_EVERY == 0]
    train = [u for i, u in enumerate(units) if i % HELD_OUT_EVERY != 0]
    return train, held


def held_out(source, code="en"):
    """The held-out units of one source of a language, as written there."""
    return split(sources_of(code)[source]())[1]


def kept(text):
    """The text as velpack keeps it when typed on one line: white space made
    single spaces and trimmed at the ends, then every character outside the
    alphabet dropped, so that a mark between two spaces (" - ", " & ") leaves
    the two spaces, and one at an end after a space leaves that space."""
    return re.sub(r"[^A-Za-z0-9 ]", "", " ".join(text.split())).upper()


# The part of speech after the headword that starts an entry of a
# dictionary when it is written in single letters ("Bore, n.:", "ABASEMENT,
# n.", "v.t."): letters alone are seldom words of a message, and these would
# make N and V common words. Longer ones (adj., adv.) are abbreviations that
# a message may use too.
PART_OF_SPEECH = re.compile(r"^(\s*[A-Za-z][A-Za-z' -]*,)\s+(?:[nvtip]\.){1,3}:?(?=\s)")


def training_text(unit):
    """A unit of a source as the statistics read it: without the part of
    speech of a dictionary entry's headword."""
    return PART_OF_SPEECH.sub(r"\1", unit, count=1)


def training_units(code):
    units = []
    for read in sources_of(code).values():
        units += [kept(training_text(u)) for u in split(read())[0]]
    return [u for u in units if u.strip()]


def held_out_word(word):
    """Whether a word (as normalise writes it) is one of those held out of
    the lexicon's SCOWL words for the benchmark."""
    return zlib.crc32(word.encode()) % HELD_OUT_WORDS == 0


def scowl_words():
    """({word: index of the smallest SCOWL size that lists it}, {the words
    that SCOWL lists only with an apostrophe}), less those held out; words
    with letters outside ASCII are left out. Without its apostrophe a
    possessive or a contraction is seldom typed as another word (BOX'S as
    BOXS, NE'ER as NEER, HIM'S as HIMS)."""
    found = {}
    apostrophes = set()
    for index, size in enumerate(SCOWL_SIZES):
        for region in ("english", "american"):
            for kind in ("words", "contractions"):
                path = os.path.join(SCOWL, f"{region}-{kind}.{size}")
                if not os.path.exists(path):
                    continue
                with open(path, encoding="latin-1") as data:
                    for line in data:
                        word = line.strip()
                        if not word.isascii():
                            continue
                        kept = normalise(word)
                        if kept and " " not in kept and not held_out_word(kept):
                            if "'" in word:
                                apostrophes.add(kept)
                            else:
                                found.setdefault(kept, index)
    return found, apostrophes - set(found)


def regular_forms(lemma, part):
    """The plural of a noun; -s, -ed and -ing of a verb."""
    def plural(w):
        if re.search(r"(s|x|z|ch|sh)$", w):
            return w + "es"
        if re.search(r"[^aeiou]y$", w):
            return w[:-1] + "ies"
        return w + "s"
    if part == "noun":
        return [plural(lemma)]
    if part != "verb":
        return []
    forms = [plural(lemma)]
    if lemma.endswith("e") and not lemma.endswith("ee"):
        forms += [lemma + "d", lemma[:-1] + "ing"]
    elif re.search(r"[^aeiou]y$", lemma):
        forms += [lemma[:-1] + "ied", lemma + "ing"]
    elif re.fullmatch(r"[^aeiou]*[aeiou][bdgklmnprt]", lemma):
        forms += [lemma + lemma[-1] + "ed", lemma + lemma[-1] + "ing"]
    else:
        forms += [lemma + "ed", lemma + "ing"]
    return forms


def wordnet_lower_case():
    """The lemmas that WordNet's synsets write in lower case somewhere: those
    written only with capitals are names and abbreviations (Leo, UTC, IPO)."""
    found = set()
    for part in ("noun", "verb", "adj", "adv"):
        with open(os.path.join(WORDNET, "data." + part), encoding="latin-1") as data:
            for line in data:
                if line.startswith(" "):
                    continue
                fields = line.split(" ")
                for i in range(int(fields[3], 16)):
                    word = re.sub(r"\([a-z]*\)$", "", fields[4 + 2 * i])
                    if word == word.lower():
                        found.add(word)
    return found


def wordnet_senses():
    """{lemma: (senses, senses tagged in WordNet's sense-tagged texts)},
    over all parts of speech."""
    found = collections.Counter()
    tagged = collections.Counter()
    for part in ("noun", "verb", "adj", "adv"):
        with open(os.path.join(WORDNET, "index." + part), encoding="latin-1") as data:
            for line in data:
                if line.startswith(" "):
                    continue
                fields = line.split()
                pointers = int(fields[3])
                found[fields[0]] += int(fields[2])
                tagged[fields[0]] += int(fields[5 + pointers])
    return {lemma: (n, tagged[lemma]) for lemma, n in found.items()}


def wordnet_words():
    """{word: class} of the lemmas of WordNet of letters alone with a vowel
    (most without one are abbreviations), at least three letters long, their
    irregular forms and their regular forms: class WORDNET_CLASS for those of
    a lemma that WordNet writes in lower case, NAME_CLASS for those of names
    and abbreviations."""
    found = {}
    lower = wordnet_lower_case()
    senses = wordnet_senses()

    def kind_of(lemma):
        if lemma not in lower:
            return NAME_CLASS
        count, tagged = senses.get(lemma, (0, 0))
        return WORDNET_CLASS if count >= 2 or tagged > 0 else RARE_CLASS

    def add(word, lemmas):
        if len(word) >= 3 and re.fullmatch(r"[a-z]*[aeiouy][a-z]*", word):
            kind = min(kind_of(lemma) for lemma in lemmas)
            found[word.upper()] = min(found.get(word.upper(), NAME_CLASS), kind)
    for part, exceptions in (("noun", "noun"), ("verb", "verb"), ("adj", "adj"), ("adv", "adv")):
        with open(os.path.join(WORDNET, "index." + part), encoding="latin-1") as data:
            for line in data:
                if line.startswith(" "):
                    continue
                lemma = line.split(" ", 1)[0]
                add(lemma, [lemma])
                if re.fullmatch(r"[a-z]+", lemma):
                    for form in regular_forms(lemma, part):
                        add(form, [lemma])
        with open(os.path.join(WORDNET, exceptions + ".exc"), encoding="latin-1") as data:
            for line in data:
                forms = line.split()
                for word in forms:
                    add(word, forms)
    return found


def seen_classes(classes, counts, rarest):
    """The classes with each word of SCOWL or of WordNet in lower case that
    the training text holds made no rarer than its count there says: the
    class whose cost is the first not below the cost of its share of the
    words (a word seen once is of SCOWL's size 50, one seen four times of
    size 10). Names and abbreviations, and the words of the text alone,
    keep their class."""
    total = sum(counts.values())
    seen = {}
    for word, kind in classes.items():
        if counts[word] and kind < NAME_CLASS:
            by_count = math.ceil((cost(counts[word] / total) - rarest) / CLASS_STEP) - 1
            kind = min(kind, max(0, by_count))
        seen[word] = kind
    return seen


def lexicon_classes(units, rarest):
    """{word: class} of every listed word, of any length: 0 to 4 by the
    smallest SCOWL size that lists it (10, 20, 35, 40, 50), RARE_CLASS at
    most for those it lists only with an apostrophe, the computing
    words as size 35, WORDNET_CLASS for words that WordNet alone lists in
    lower case, and NAME_CLASS for names and abbreviations that WordNet alone
    lists and for words that occur TEXT_WORD_COUNT times or more in the
    training text but in no list (of letters alone, with a vowel). A word of
    SCOWL or of WordNet in lower case that the training text holds, though
    too seldom to be a common word, takes the class its count there says
    when that is commoner (seen_classes)."""
    counts = collections.Counter(w for unit in units for w in unit.split())
    classes = {w: NAME_CLASS for w, n in counts.items()
               if n >= TEXT_WORD_COUNT and re.fullmatch(r"[A-Z]*[AEIOUY][A-Z]*", w)}
    classes.update(wordnet_words())
    words, apostrophes = scowl_words()
    classes.update(words)
    classes = seen_classes(classes, counts, rarest)
    for word in apostrophes:
        classes[word] = min(classes.get(word, RARE_CLASS), RARE_CLASS)
    if DROP_NAMES:
        classes = {w: c for w, c in classes.items() if c != NAME_CLASS}
    for word in COMPUTING.split():
        classes[word.upper()] = min(classes.get(word.upper(), 2), 2)
    return classes


CLASSES = 8


def non_word_costs(triples, ends, listed, other, longest):
    """For each length n up to longest, the least cost of a string of n
    letters and digits that is not listed, with the space after it, as the
    next word of a text after any symbol: the cost of the other words and
    that of its spelling by the triples. Found by a best-first search over
    the strings in order of cost, the least cost of completing each prefix
    known by dynamic programming."""
    symbols = range(1, SYMBOLS)
    pairs = [(a, b) for a in range(SYMBOLS) for b in range(SYMBOLS)]

    def cost_of(a, b, c):
        return triples[(a * SYMBOLS + b) * SYMBOLS + c]
    # rest[k][(a, b)]: the least cost of k more symbols and the end of the
    # text after codes a and b.
    rest = [{(a, b): ends[a * SYMBOLS + b] for a, b in pairs}]
    for k in range(1, longest + 1):
        rest.append({(a, b): min(cost_of(a, b, c) + rest[k - 1][(b, c)] for c in symbols) for a, b in pairs})
    least = [None]  # no word is empty
    for n in range(1, longest + 1):
        heap = [(rest[n][(0, 0)], 0, "", 0, 0)]
        heapq.heapify(heap)
        least.append(None)  # every string of n symbols is listed
        while heap:
            bound, spent, prefix, a, b = heapq.heappop(heap)
            if len(prefix) == n:
                if prefix not in listed:
                    least[n] = other + bound
                    break
                continue
            for c in symbols:
                paid = spent + cost_of(a, b, c)
                heapq.heappush(heap, (paid + rest[n - len(prefix) - 1][(b, c)], paid, prefix + ALPHABET[c], b, c))
    return least


def squeezed(natural, least, most):
    """The cost of a known word whose cost by its frequency (or class) is
    natural, among words of a length whose strings that are no known word
    cost at least least (None: there is none): the costs above least -
    SQUEEZE, up to most, are squeezed in the same order in between it and
    least - 1, so
    that a known word costs less than any other string of its length and a
    commoner word never more than a rarer one."""
    if least is None:
        return natural
    knee = least - SQUEEZE
    if natural <= knee:
        return natural
    return knee + (natural - knee) * (SQUEEZE - 1) // (most - knee)


def lexicon_costs(non_word, rarest):
    """The cost of a word of the lexicon of each length and class: that of
    a word rarer than the rarest common word by CLASS_STEP for each class,
    squeezed."""
    most = natural_most(rarest)
    return [[squeezed(rarest + CLASS_STEP * (c + 1), least, most) for c in range(CLASSES)] for least in non_word]


def natural_most(rarest):
    """Above the cost of the rarest class."""
    return rarest + CLASS_STEP * CLASSES + 1


def front_coded(words, classes):
    """The words of one length (sorted) as the lexicon stores them: each
    written as a byte of how many symbols it shares with the one before and
    its class, then the rest of its symbols; the first of each block shares
    none. The byte is a printable character (0x23 + shared * CLASSES +
    class). Returns the text and the offset of each block in it."""
    text = []
    blocks = []
    at = 0
    before = ""
    for i, word in enumerate(words):
        shared = 0
        if i % BLOCK == 0:
            blocks.append(at)
        else:
            while shared < len(word) and word[shared] == before[shared]:
                shared += 1
        head = chr(0x23 + shared * CLASSES + classes[word])
        text.append(head + word[shared:])
        at += 1 + len(word) - shared
        before = word
    return "".join(text), blocks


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


def word_costs(units, least=1):
    """({word: cost} of the most frequent words seen at least least times,
    cost of any other word). Ties in frequency are broken alphabetically,
    so the choice is stable."""
    counts = collections.Counter(w for unit in units for w in unit.split())
    total = sum(counts.values())
    kept = [(w, n) for w, n in sorted(counts.items(), key=lambda item: (-item[1], item[0]))[:WORDS] if n >= least]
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


def write_bytes(out, name, values, kind="std::uint8_t"):
    out.write(f"constexpr std::array<{kind}, {len(values)}> {name} = {{\n")
    for i in range(0, len(values), 24):
        out.write("    " + ", ".join(str(c) for c in values[i:i + 24]) + ",\n")
    out.write("};\n\n")


def write_texts(out, name, texts):
    """An array of string_views, one literal for each text, cut in lines."""
    out.write(f"constexpr std::array<std::string_view, {len(texts)}> {name} = {{\n")
    for text in texts:
        for i in range(0, max(len(text), 1), 96):
            out.write(f'    "{text[i:i + 96]}"\n')
        out.write("    ,\n")
    out.write("};\n\n")


def list_classes(code, units, rarest):
    """{word: class} of a language other than English: the words of its
    lists (LIST_CLASS), and the words of its training text seen
    TEXT_WORD_COUNT times or more (NAME_CLASS, or TEXT_CLASS without a list),
    each made no rarer than its count in the text says."""
    counts = collections.Counter(w for unit in units for w in unit.split())
    lists = LANGUAGES[code][2]
    text_class = NAME_CLASS if lists else TEXT_CLASS
    classes = {w: text_class for w, n in counts.items() if n >= TEXT_WORD_COUNT and re.fullmatch(r"[A-Z]+", w)}
    for path in lists:
        for line in list_lines(path):
            word = kept(line.split("/", 1)[0])
            if word and " " not in word and not held_out_word(word):
                classes[word] = LIST_CLASS
    total = sum(counts.values())
    for word, kind in classes.items():
        if counts[word]:
            by_count = math.ceil((cost(counts[word] / total) - rarest) / CLASS_STEP) - 1
            classes[word] = min(kind, max(0, by_count))
    return classes


def list_lines(source):
    """The lines of a word list: a file, or tesseract:LANG, the words of
    Tesseract's model of LANG (tesseract-ocr-LANG), taken out of it by
    combine_tessdata and dawg2wordlist (tesseract-ocr)."""
    if not source.startswith("tesseract:"):
        with open(source, encoding="utf-8") as data:
            return data.read().splitlines()
    import glob
    import tempfile
    lang = source.split(":", 1)[1]
    model = glob.glob(f"/usr/share/tesseract-ocr/*/tessdata/{lang}.traineddata")[0]
    with tempfile.TemporaryDirectory() as folder:
        prefix = os.path.join(folder, lang + ".")
        subprocess.run(["combine_tessdata", "-u", model, prefix], capture_output=True, check=True)
        subprocess.run(["dawg2wordlist", prefix + "lstm-unicharset", prefix + "lstm-word-dawg", prefix + "words"],
                       capture_output=True, check=True)
        with open(prefix + "words", encoding="utf-8") as data:
            return data.read().splitlines()


def package_versions(packages):
    """Each package with its installed version."""
    return [f"{p} {subprocess.run(['dpkg-query', '-W', '-f=${Version}', p], capture_output=True, text=True, check=True).stdout}"
            for p in packages]


def end_costs(code):
    """The cost of the end of a text after each two symbols, by the triples
    of the training text with its spaces folded and trimmed: a text seldom
    ends with a space (velpack trims the line, and a mark after a space at
    its end is rare), although a mark between two spaces inside it leaves
    two."""
    units = []
    for read in sources_of(code).values():
        units += [normalise(training_text(u)) for u in split(read())[0]]
    folded = triple_costs([u for u in units if u])
    return [folded[(a * SYMBOLS + b) * SYMBOLS] for a in range(SYMBOLS) for b in range(SYMBOLS)]


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ["en"] + list(LANGUAGES):
        sys.exit("usage: gen_model_table.py " + "|".join(["en"] + list(LANGUAGES)))
    code = sys.argv[1]
    units = training_units(code)
    triples = triple_costs(units)
    ends = end_costs(code)
    # Where the text is short, a word seen once is left to the lexicon.
    words, other = word_costs(units, 1 if code == "en" else TEXT_WORD_COUNT)
    if code == "en":
        classes = lexicon_classes(units, max(words.values()))
    else:
        classes = list_classes(code, units, max(words.values()))
    longest = max(len(w) for w in words)
    non_word = non_word_costs(triples, ends, set(classes) | set(words), other, max(longest, LEXICON_LONGEST))
    class_costs = lexicon_costs(non_word, max(words.values()))
    most = natural_most(max(words.values()))
    words = {w: squeezed(c, non_word[len(w)], most) for w, c in words.items()}
    by_length = [sorted(w for w in words if len(w) == n) for n in range(longest + 1)]
    # The lexicon: the listed words of two to LEXICON_LONGEST symbols that are
    # not among the common words.
    lexicon = [[], []] + [sorted(w for w in classes if len(w) == n and w not in words)
                          for n in range(2, LEXICON_LONGEST + 1)]
    texts = []
    blocks = []
    first_blocks = []
    for group in lexicon:
        text, starts = front_coded(group, classes)
        assert len(text) < 1 << 16
        texts.append(text)
        first_blocks.append(len(blocks))
        blocks += starts
    first_blocks.append(len(blocks))

    out = sys.stdout
    name = "English" if code == "en" else LANGUAGES[code][0]
    packages = ENGLISH_PACKAGES if code == "en" else LANGUAGES[code][3]
    out.write(f"// The {name} statistics of velcrack, generated by\n")
    out.write(f"// `python3 crack/gen_model_table.py {code}` from the Debian packages:\n")
    for package in package_versions(packages):
        out.write(f"// {package}\n")
    out.write("// Do not edit: run the script again.\n")
    out.write('#include "model.hpp"\n#include "vel/codec.hpp"\n\n')
    out.write(f'static_assert(vel::alphabet == "{ALPHABET}", "the alphabet the table was built with");\n\n')
    out.write("namespace crack::model {\n\nnamespace {\n\n")
    write_bytes(out, "triples", triples)
    write_bytes(out, "ends", ends)
    write_texts(out, "words", ["".join(group) for group in by_length])
    write_bytes(out, "wordCosts", [words[w] for group in by_length for w in group])
    write_texts(out, "lexicon", texts)
    write_bytes(out, "blocks", blocks, "std::uint16_t")
    write_bytes(out, "firstBlocks", first_blocks, "std::uint16_t")
    write_bytes(out, "classCosts", [c for n in range(LEXICON_LONGEST + 1) for c in class_costs[n]])
    write_bytes(out, "logAdd", log_add_costs())
    write_bytes(out, "leastOthers", [65535 if c is None else c for c in non_word], "std::uint16_t")
    out.write("}  // namespace\n\n")
    out.write(f"constinit const Model {code} = {{triples, ends, words, wordCosts, {other}, lexicon, blocks, firstBlocks,\n")
    out.write("                                 classCosts, logAdd, leastOthers};\n\n")
    out.write("}  // namespace crack::model\n")


if __name__ == "__main__":
    main()

#include "crack/scorer.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

#include "model.hpp"
#include "vel/codec.hpp"

namespace crack {
namespace {

constexpr unsigned boundary = shiftCount;  // before the text; read as a space, never shifted
constexpr unsigned kinds = shiftCount + 1;
constexpr unsigned space = 0;
constexpr auto firstDigit = static_cast<unsigned>(vel::alphabet.find('0'));  // digits come last
// The readings, cheapest first, in which runs of letters are split into
// words.
constexpr std::size_t splitReadings = 4;

// The code of each byte; a byte outside the alphabet counts as a space.
constexpr std::array<std::uint8_t, 256> codesOfBytes() noexcept {
    std::array<std::uint8_t, 256> codes{};
    for (std::size_t i = 0; i < vel::alphabet.size(); ++i) {
        codes[static_cast<unsigned char>(vel::alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return codes;
}
constexpr std::array<std::uint8_t, 256> codeOfByte = codesOfBytes();

// The code that each code of the text (or the boundary) stands for when
// the text is read with shift (the codec's rotation).
std::array<unsigned, kinds> shiftedCodes(int shift) noexcept {
    std::array<unsigned, kinds> codes{};
    for (unsigned c = 0; c < shiftCount; ++c) {
        codes[c] = static_cast<unsigned>(vel::rotatedCode(c, shift));
    }
    codes[boundary] = space;
    return codes;
}

unsigned tripleCost(const model::Model& m, unsigned a, unsigned b, unsigned c) noexcept {
    return m.tripleCosts[(a * shiftCount + b) * shiftCount + c];
}

unsigned endCost(const model::Model& m, unsigned a, unsigned b) noexcept {
    return m.endCosts[a * shiftCount + b];
}

// The cost of a common word, or nothing when the word is not one.
std::optional<unsigned> commonWordCost(const model::Model& m, std::string_view wanted) noexcept {
    const auto byLength = m.wordsByLength;
    const std::size_t length = wanted.size();
    if (length >= byLength.size()) {
        return std::nullopt;
    }
    const std::string_view words = byLength[length];
    std::size_t low = 0;
    std::size_t high = words.size() / length;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const int order = words.substr(middle * length, length).compare(wanted);
        if (order == 0) {
            std::size_t index = middle;
            for (std::size_t shorter = 1; shorter < length; ++shorter) {
                index += byLength[shorter].size() / shorter;
            }
            return m.wordCostsByLength[index];
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return std::nullopt;
}

// The cost of a word of the lexicon, or nothing when the word is not there:
// a binary search for the last block whose first word is not after it, then
// the words of that block one by one.
std::optional<unsigned> lexiconWordCost(const model::Model& m, std::string_view wanted) noexcept {
    const auto byLength = m.lexiconByLength;
    const std::size_t length = wanted.size();
    if (length >= byLength.size()) {
        return std::nullopt;
    }
    const std::string_view words = byLength[length];
    const std::size_t first = m.lexiconFirstBlocks[length];
    const std::size_t last = m.lexiconFirstBlocks[length + 1];
    const auto blocks = m.lexiconBlocks.subspan(first, last - first);
    // The first block whose first word comes after the wanted one.
    std::size_t low = 0;
    std::size_t high = blocks.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (words.substr(std::size_t{blocks[middle]} + 1, length) <= wanted) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == 0) {
        return std::nullopt;
    }
    const std::size_t end = low < blocks.size() ? blocks[low] : words.size();
    std::array<char, 64> word{};
    for (std::size_t at = blocks[low - 1]; at < end;) {
        const unsigned head = static_cast<unsigned char>(words[at]) - 0x23U;
        const std::size_t shared = head / model::lexiconClasses;
        const std::size_t rest = length - shared;
        words.copy(word.data() + shared, rest, at + 1);
        at += 1 + rest;
        const int order = std::string_view(word.data(), length).compare(wanted);
        if (order == 0) {
            return m.lexiconClassCosts[length * model::lexiconClasses + head % model::lexiconClasses];
        }
        if (order > 0) {
            break;
        }
    }
    return std::nullopt;
}

// The cost of a known word as a whole word (a common word, else one of the
// lexicon), or nothing when the word is not known.
std::optional<unsigned> wordCost(const model::Model& m, std::span<const unsigned> codes) noexcept {
    std::array<char, 64> word{};
    const std::size_t length = codes.size();
    if (length == 0 || length > word.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < length; ++i) {
        word[i] = vel::alphabet[codes[i]];
    }
    const std::string_view wanted(word.data(), length);
    if (const auto common = commonWordCost(m, wanted)) {
        return common;
    }
    return lexiconWordCost(m, wanted);
}

// The cost of a word of the reading as the next word of a text, from the
// cost of its symbols and the space after it by the triples (letters): the
// word is either one of the table or any other word spelled as the triples
// have it, and the two probabilities add.
std::int64_t wordCostOf(const model::Model& m, std::span<const unsigned> codes, std::int64_t letters) noexcept {
    const std::int64_t other = m.otherWordCost + letters;
    const auto known = wordCost(m, codes);
    if (!known) {
        return other;
    }
    const std::int64_t cost = *known;
    const auto difference = static_cast<std::size_t>(cost < other ? other - cost : cost - other);
    const auto logAdd = m.logAddCosts;
    return std::min(cost, other) - (difference < logAdd.size() ? logAdd[difference] : 0);
}

// How a run of letters written without spaces may be read as words.
struct Splitting {
    // The runs split: at least so many symbols, at most so many, and not a
    // known word already.
    std::size_t shortestRun = 2;
    std::size_t longestRun = 48;
    // The longest word tried inside a run, and the most that a word of one
    // symbol may cost to be one (A and I, not the letters named alone).
    std::size_t longestPiece = 12;
    unsigned costliestSymbol = 72;
    // What each piece of a run costs beyond its cost as a word followed by
    // a space, and what a run read as pieces costs beyond them: together
    // they keep a string that is no word from being read as short words
    // and stretches of letters.
    std::int64_t pieceCost = 16;
    std::int64_t runCost = 64;
    // The symbols of one reading split at most, from its start: the work
    // stays bounded on readings that are one long run.
    std::size_t budget = 256;
};

constexpr Splitting splitting;

// Whether codes are digits alone.
bool isNumber(std::span<const unsigned> codes) noexcept {
    return std::all_of(codes.begin(), codes.end(), [](unsigned c) { return c >= firstDigit; });
}

// The cost of a number written against the word before it (FLAG1, LINUX81)
// read as a word of its own: another word, spelled by the triples as if a
// space stood between the two, then the space after it.
unsigned numberCost(const model::Model& m, unsigned previous, std::span<const unsigned> digits) noexcept {
    unsigned cost = m.otherWordCost;
    unsigned before = previous;
    unsigned last = space;
    for (const unsigned c : digits) {
        cost += tripleCost(m, before, last, c);
        before = last;
        last = c;
    }
    return cost + tripleCost(m, before, last, space);
}

// What reading a run of letters (codes, after the symbol previous and a
// space, with the cost of each symbol by the triples in letters and that of
// the space or end after it in after) as
// words written without spaces saves over reading it by its letters: the
// cheapest split into pieces, each a known word, which saves the cost of its
// letters less its cost as a word, a number between known words or the ends
// of the run (FLAG1, LINUX81, 64BIT), which costs as numberCost, or a
// stretch that no known word covers, which costs as another word. Found by
// dynamic programming over the end of the last piece: best[i] when a known
// word ends at i (or i is 0), number[i] when a number does, stretch[i] when
// a stretch does.
std::int64_t splitSavings(const model::Model& m, std::span<const unsigned> codes, unsigned previous,
                          std::span<const std::int64_t> letters, std::int64_t after) noexcept {
    constexpr std::int64_t none = std::numeric_limits<std::int64_t>::min() / 4;
    const std::size_t length = codes.size();
    const std::int64_t stretchCost = m.otherWordCost + splitting.pieceCost;
    std::array<std::int64_t, 64> best{};
    std::array<std::int64_t, 64> number{};
    std::array<std::int64_t, 64> stretch{};
    std::array<std::int64_t, 64> spent{};  // the letters' costs before each position
    stretch[0] = none;
    number[0] = none;
    for (std::size_t i = 0; i < length; ++i) {
        spent[i + 1] = spent[i] + letters[i];
    }
    for (std::size_t end = 1; end <= length; ++end) {
        stretch[end] = std::max(stretch[end - 1], best[end - 1] - stretchCost);
        best[end] = none;
        number[end] = none;
        const std::int64_t tail = end == length ? after : 0;
        for (std::size_t start = end - std::min(end, splitting.longestPiece); start < end; ++start) {
            const auto piece = codes.subspan(start, end - start);
            const std::int64_t letterCost = spent[end] - spent[start] + tail - splitting.pieceCost;
            if (const auto known = wordCost(m, piece);
                known && (piece.size() > 1 || *known <= splitting.costliestSymbol)) {
                const std::int64_t saved = letterCost - static_cast<std::int64_t>(*known);
                best[end] = std::max(best[end], std::max({best[start], number[start], stretch[start]}) + saved);
            } else if (isNumber(piece)) {
                const auto cost = std::int64_t{numberCost(m, start > 0 ? codes[start - 1] : previous, piece)};
                number[end] = std::max(number[end], best[start] + letterCost - cost);
            }
        }
    }
    return std::max({best[length], number[length], stretch[length]});
}

// What reading codes (already shifted) word by word saves over reading them
// symbol by symbol: the spaces of the reading separate the words, and each
// word with the space after it costs wordCostOf instead of its symbols. A
// word at the end counts only when the text ends there (complete). Negative
// when the words are less likely than their symbols. With split, a run that
// is no known word may also be read as words written without spaces, though
// never cheaper than the cheapest text of one word of its length that is no
// word (leastOtherCosts), so that a real word still comes first.
std::int64_t wordSavings(const model::Model& m, std::span<const unsigned> codes, bool complete, bool split) noexcept {
    std::int64_t saved = 0;
    unsigned before = space;
    unsigned last = space;
    std::int64_t letters = 0;
    std::size_t start = 0;
    std::size_t budget = split ? splitting.budget : 0;
    std::array<std::int64_t, 64> costs{};  // of the symbols of the run, while it is short enough to split
    // The space after a word, or the end of the text after the last one.
    const auto endWord = [&](std::size_t end) {
        if (end > start) {
            const std::int64_t after =
                end < codes.size() ? tripleCost(m, before, last, space) : endCost(m, before, last);
            letters += after;
            const auto word = codes.subspan(start, end - start);
            std::int64_t best = letters - wordCostOf(m, word, letters);
            const std::size_t length = word.size();
            if (length >= splitting.shortestRun && length <= std::min(splitting.longestRun, costs.size() - 1) &&
                length <= budget && !wordCost(m, word)) {
                budget -= length;
                std::int64_t split =
                    splitSavings(m, word, start > 1 ? codes[start - 2] : space, std::span(costs).first(length), after) -
                    splitting.runCost;
                const auto least = m.leastOtherCosts;
                if (length < least.size()) {
                    split = std::min(split, letters - std::int64_t{least[length]});
                }
                best = std::max(best, split);
            }
            saved += best;
        }
        letters = 0;
        start = end + 1;
    };
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const unsigned c = codes[i];
        if (c == space) {
            endWord(i);
        } else {
            const unsigned cost = tripleCost(m, before, last, c);
            letters += cost;
            if (i - start < costs.size()) {
                costs[i - start] = cost;
            }
        }
        before = last;
        last = c;
    }
    if (complete) {
        endWord(codes.size());
    }
    return saved;
}

// The cost of reading the text with each shift by the statistics of one
// language: its triples (present, each with its count) and the words of its
// head.
std::array<std::int64_t, shiftCount> costsUnder(const model::Model& m,
                                                std::span<const std::pair<unsigned, std::uint64_t>> present,
                                                std::span<const std::uint8_t> text, bool complete) {
    std::array<std::int64_t, shiftCount> costs{};
    std::array<std::int64_t, shiftCount> savings{};  // of each reading's words, no run split
    std::vector<unsigned> head(text.size());
    for (int shift = 0; shift < shiftCount; ++shift) {
        const auto codes = shiftedCodes(shift);
        std::int64_t cost = 0;
        for (const auto& [index, count] : present) {
            const unsigned a = index / (kinds * kinds);
            const unsigned b = index / kinds % kinds;
            const unsigned c = index % kinds;
            const unsigned one =
                c == boundary ? endCost(m, codes[a], codes[b]) : tripleCost(m, codes[a], codes[b], codes[c]);
            cost += static_cast<std::int64_t>(count * one);
        }
        std::transform(text.begin(), text.end(), head.begin(), [&](std::uint8_t c) { return codes[c]; });
        savings[static_cast<std::size_t>(shift)] = wordSavings(m, head, complete, false);
        costs[static_cast<std::size_t>(shift)] = cost - savings[static_cast<std::size_t>(shift)];
    }
    // The readings that may come first are read again with runs of letters
    // split into words; the others keep their cost (splitting only lowers
    // it), which bounds the work.
    std::array<int, shiftCount> order{};
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return costs[static_cast<std::size_t>(a)] < costs[static_cast<std::size_t>(b)];
    });
    for (std::size_t k = 0; k < splitReadings; ++k) {
        const auto shift = static_cast<std::size_t>(order[k]);
        const auto codes = shiftedCodes(order[k]);
        std::transform(text.begin(), text.end(), head.begin(), [&](std::uint8_t c) { return codes[c]; });
        costs[shift] += savings[shift] - wordSavings(m, head, complete, true);
    }
    return costs;
}

// The statistics of each language built in (crack/CMakeLists.txt), null
// for the others.
#include "built_languages.inc"
constexpr std::array<const model::Model*, languageCount> models = {VEL_CRACK_MODELS};
static_assert(models[0] == &model::en, "English is always built in");

// The statistics of language, or English's where it is not built in.
const model::Model& modelOf(Language language) noexcept {
    const model::Model* const m = models[static_cast<std::size_t>(language)];
    return m != nullptr ? *m : model::en;
}

}  // namespace

TextStatistics::TextStatistics() : context_(boundary * kinds + boundary) {
    head_.reserve(wordWindow);
}

void TextStatistics::addSymbols(std::string_view symbols) {
    const std::size_t toHead = std::min(symbols.size(), wordWindow - head_.size());
    for (std::size_t i = 0; i < toHead; ++i) {
        head_.push_back(codeOfByte[static_cast<unsigned char>(symbols[i])]);
    }
    if (triples_.empty()) {
        if (length_ + symbols.size() <= wordWindow) {
            // The head holds the whole text so far, and costs() reads its
            // triples there: a short text, such as a one-line message,
            // needs none of the counts, which take 650 KB.
            length_ += symbols.size();
            return;
        }
        // The text goes on past the head: counted from here on, the head
        // first.
        triples_.assign(std::size_t{kinds} * kinds * kinds, 0);
        recent_.assign(triples_.size(), 0);
        for (const std::uint8_t c : head_) {
            ++triples_[context_ * kinds + c];
            context_ = context_ % kinds * kinds + c;
        }
        length_ += toHead;
        symbols.remove_prefix(toHead);
    }
    const auto codeAt = [&](std::size_t i) { return codeOfByte[static_cast<unsigned char>(symbols[i])]; };
    std::uint64_t* const triples = triples_.data();
    // The first two symbols complete the triples begun in the last piece.
    std::size_t i = 0;
    for (; i < symbols.size() && i < 2; ++i) {
        const unsigned c = codeAt(i);
        ++triples[context_ * kinds + c];
        context_ = context_ % kinds * kinds + c;
    }
    // Then each triple from the symbols themselves, with no step waiting on
    // the one before; counted in 32 bits, a block at a time, which halves
    // the memory that the counts take in the cache.
    constexpr std::size_t block = std::size_t{1} << 30;
    while (i < symbols.size()) {
        const std::size_t end = std::min(symbols.size(), i + block);
        std::uint32_t* const recent = recent_.data();
        for (; i < end; ++i) {
            ++recent[(codeAt(i - 2) * kinds + codeAt(i - 1)) * kinds + codeAt(i)];
        }
        for (std::size_t t = 0; t < recent_.size(); ++t) {
            triples[t] += recent[t];
            recent[t] = 0;
        }
        context_ = codeAt(i - 2) * kinds + codeAt(i - 1);
    }
    length_ += symbols.size();
}

std::array<std::int64_t, shiftCount> TextStatistics::costs(Language language) const {
    // The triples that occur, and the space that ends the text: of a short
    // text each one of its head (repeated ones too), else those counted.
    std::vector<std::pair<unsigned, std::uint64_t>> present;
    unsigned context = context_;
    if (triples_.empty()) {
        for (const std::uint8_t c : head_) {
            present.emplace_back(context * kinds + c, 1);
            context = context % kinds * kinds + c;
        }
    } else {
        for (unsigned i = 0; i < triples_.size(); ++i) {
            if (triples_[i] != 0) {
                present.emplace_back(i, triples_[i]);
            }
        }
    }
    present.emplace_back(context * kinds + boundary, 1);
    const bool complete = length_ <= wordWindow;
    if (language != Language::automatic) {
        return costsUnder(modelOf(language), present, head_, complete);
    }
    // Each reading by the language it looks most like.
    auto best = costsUnder(modelOf(Language{0}), present, head_, complete);
    for (std::size_t l = 1; l < languageCount; ++l) {
        if (models[l] == nullptr) {
            continue;
        }
        const auto under = costsUnder(*models[l], present, head_, complete);
        for (std::size_t shift = 0; shift < best.size(); ++shift) {
            best[shift] = std::min(best[shift], under[shift]);
        }
    }
    return best;
}

std::optional<Language> languageOfCode(std::string_view code) noexcept {
    const auto found = std::find(languageCodes.begin(), languageCodes.end(), code);
    if (found == languageCodes.end()) {
        return std::nullopt;
    }
    return static_cast<Language>(found - languageCodes.begin());
}

std::array<int, shiftCount> rankShifts(const TextStatistics& statistics, Language language) {
    const auto costs = statistics.costs(language);
    std::array<int, shiftCount> shifts{};
    std::iota(shifts.begin(), shifts.end(), 0);
    std::stable_sort(shifts.begin(), shifts.end(), [&](int a, int b) {
        return costs[static_cast<std::size_t>(a)] < costs[static_cast<std::size_t>(b)];
    });
    return shifts;
}

std::size_t candidateCount(std::int64_t requested) noexcept {
    return requested <= 0 || requested > shiftCount ? std::size_t{shiftCount} : static_cast<std::size_t>(requested);
}

void rotateSymbols(std::string_view symbols, int shift, char* out) noexcept {
    const auto codes = shiftedCodes(shift);
    std::array<char, 256> symbolOf{};
    for (std::size_t byte = 0; byte < symbolOf.size(); ++byte) {
        symbolOf[byte] = vel::alphabet[codes[codeOfByte[byte]]];
    }
    for (const char symbol : symbols) {
        *out++ = symbolOf[static_cast<unsigned char>(symbol)];
    }
}

}  // namespace crack

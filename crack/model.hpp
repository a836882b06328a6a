// The statistics of each language by which velcrack ranks shifts, generated
// into crack/tables/<code>.cpp by crack/gen_model_table.py. Costs are in
// eighths of a bit: a cost c stands for a probability of 2^(-c/8).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace crack::model {

// The lexicon's classes of words, by how common a word is.
inline constexpr unsigned lexiconClasses = 8;

struct Model {
    // The cost of code c after codes a and b, at index (a * 37 + b) * 37 + c.
    // Two spaces before a symbol mark the start of a text.
    std::span<const std::uint8_t> tripleCosts;

    // The cost of the end of a text after codes a and b, at index a * 37 + b:
    // a text seldom ends with a space (velpack trims the line), though inside
    // it a mark between two spaces leaves both.
    std::span<const std::uint8_t> endCosts;

    // The most frequent words, element n holding those of n symbols, sorted
    // and written one after the other without separator.
    std::span<const std::string_view> wordsByLength;

    // The cost of each of those words as the next word of a text, in the
    // same order: all words of one symbol, then all of two, and so on.
    std::span<const std::uint8_t> wordCostsByLength;

    // The cost of the next word being none of those words; its spelling is
    // then judged by the triples.
    unsigned otherWordCost;

    // The lexicon: words of the language's word lists, element n holding
    // those of n symbols (none of one symbol), sorted, less the common words
    // above. Each word is a byte 0x23 + shared * lexiconClasses + class, then
    // its symbols after the first shared ones of the word before it; the
    // first word of each block shares none.
    std::span<const std::string_view> lexiconByLength;

    // Where each block starts in its element of lexiconByLength; the blocks
    // of words of n symbols are those from index lexiconFirstBlocks[n] to
    // lexiconFirstBlocks[n + 1].
    std::span<const std::uint16_t> lexiconBlocks;
    std::span<const std::uint16_t> lexiconFirstBlocks;

    // The cost of a word of the lexicon of n symbols and class c, at index
    // n * lexiconClasses + c: less than that of any string of n symbols that
    // is neither in the lexicon nor a common word above.
    std::span<const std::uint8_t> lexiconClassCosts;

    // Adding two probabilities by their costs a and b: the sum costs
    // min(a, b) less element |a - b| of this table, or less nothing beyond it.
    std::span<const std::uint8_t> logAddCosts;

    // For each length n, the least cost of a text of one word of n symbols
    // that is neither a common word nor in the lexicon (0xFFFF: there is
    // none), by otherWordCost, the triples and the end of the text: every
    // known word of n symbols costs less.
    std::span<const std::uint16_t> leastOtherCosts;
};

// One for each language, named by its code.
extern const Model en;
extern const Model de;
extern const Model fr;
extern const Model es;
extern const Model it;
extern const Model nl;
extern const Model pt;
extern const Model sv;

}  // namespace crack::model

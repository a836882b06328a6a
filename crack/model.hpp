// The English statistics by which velcrack ranks shifts, generated into
// crack/model_table.cpp by crack/gen_model_table.py. Costs are in eighths of
// a bit: a cost c stands for a probability of 2^(-c/8).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace crack::model {

// The cost of code c after codes a and b, at index (a * 37 + b) * 37 + c.
// Two spaces before a symbol mark the start of a text.
std::span<const std::uint8_t> tripleCosts() noexcept;

// The most frequent words, element n holding those of n symbols, sorted and
// written one after the other without separator.
std::span<const std::string_view> wordsByLength() noexcept;

// The cost of each of those words as the next word of a text, in the same
// order: all words of one symbol, then all of two, and so on.
std::span<const std::uint8_t> wordCostsByLength() noexcept;

// The cost of the next word being none of those words; its spelling is then
// judged by the triples.
unsigned otherWordCost() noexcept;

// Adding two probabilities by their costs a and b: the sum costs
// min(a, b) less element |a - b| of this table, or less nothing beyond it.
std::span<const std::uint8_t> logAddCosts() noexcept;

}  // namespace crack::model

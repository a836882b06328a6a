// Which characters a quoted option value shows unchanged.
#pragma once

#include <span>

namespace cli {

// An inclusive range of code points.
struct CodeRange {
    char32_t first;
    char32_t last;
};

// The ranges of the general categories L, M, N, P and S of Unicode 15.0.0,
// ascending and disjoint (generated table).
std::span<const CodeRange> printableRanges() noexcept;

// A letter, mark, number, punctuation or symbol, or the ASCII space.
bool isPrintable(char32_t character) noexcept;

}  // namespace cli

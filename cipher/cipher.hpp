// The code format shared by velpack and velunpack: the 37-symbol alphabet,
// the code of a symbol, the shift in both directions and the two-digit code
// text in which a code travels between the programs.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace cipher {

// A symbol's code is its position here; a change to this text changes the
// format of both programs.
inline constexpr std::string_view alphabet = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
inline constexpr std::int64_t alphabetSize = 37;

// Returned by encodeChar and decodePair where there is no symbol.
inline constexpr std::int64_t failureMarker = -1;

// The position of a character in the alphabet (0 to 36), or failureMarker.
// Exact comparison: lower-case letters are not found.
std::int64_t encodeChar(char32_t character) noexcept;

// (value + shift) mod 37 and (value - shift) mod 37, exact for every pair of
// 64-bit values: the operands are reduced before they are combined, so
// nothing can overflow and decoding with the same shift always restores the
// code. The result is 0 to 36.
std::int64_t applyShift(std::int64_t value, std::int64_t shift) noexcept;
std::int64_t applyReverseShift(std::int64_t value, std::int64_t shift) noexcept;

// The symbol denoted by a decimal text (optional sign, one or more ASCII
// digits, nothing else) when its value is 0 to 36, else failureMarker.
std::int32_t decodePair(std::string_view pair) noexcept;

// The code text of a code: exactly two ASCII digits, "00" to "36".
constexpr std::array<char, 2> codeText(std::int64_t code) noexcept {
    return {static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10)};
}

}  // namespace cipher

// The code format shared by the encoder and the decoder: the 37-symbol
// alphabet, the code of a symbol, the shift in both directions and the
// two-digit code text in which a code travels between the programs. Every
// table of the codec is derived from these; the checks at the end tie the
// assumptions of those tables to the alphabet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vel/codec.hpp"

namespace vel::format {

// A symbol's code is its position in the alphabet of the public header.
using vel::alphabet;
inline constexpr std::int64_t alphabetSize = static_cast<std::int64_t>(alphabet.size());

// Returned by encodeChar and decodePair where there is no symbol.
inline constexpr std::int64_t failureMarker = -1;

// The position of a character in the alphabet (0 to 36), or failureMarker.
// Exact comparison: lower-case letters are not found.
constexpr std::int64_t encodeChar(char32_t character) noexcept {
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        if (static_cast<char32_t>(static_cast<unsigned char>(alphabet[i])) == character) {
            return static_cast<std::int64_t>(i);
        }
    }
    return failureMarker;
}

namespace detail {

// Folds a remainder in -72..72 into 0..36.
constexpr std::int64_t normalize(std::int64_t remainder) noexcept {
    remainder %= alphabetSize;
    return remainder < 0 ? remainder + alphabetSize : remainder;
}

}  // namespace detail

// (value + shift) mod 37 and (value - shift) mod 37, exact for every pair of
// 64-bit values: the operands are reduced before they are combined, so
// nothing can overflow and decoding with the same shift always restores the
// code. The result is 0 to 36.
constexpr std::int64_t applyShift(std::int64_t value, std::int64_t shift) noexcept {
    return detail::normalize(value % alphabetSize + shift % alphabetSize);
}
constexpr std::int64_t applyReverseShift(std::int64_t value, std::int64_t shift) noexcept {
    return detail::normalize(value % alphabetSize - shift % alphabetSize);
}

// The symbol denoted by a decimal text (optional sign, one or more ASCII
// digits, nothing else) when its value is 0 to 36, else failureMarker.
constexpr std::int32_t decodePair(std::string_view pair) noexcept {
    std::size_t at = 0;
    bool negative = false;
    if (!pair.empty() && (pair[0] == '+' || pair[0] == '-')) {
        negative = pair[0] == '-';
        at = 1;
    }
    if (at == pair.size()) {
        return static_cast<std::int32_t>(failureMarker);
    }
    std::int64_t number = 0;
    for (; at < pair.size(); ++at) {
        const char c = pair[at];
        if (c < '0' || c > '9') {
            return static_cast<std::int32_t>(failureMarker);
        }
        number = number * 10 + (c - '0');
        if (number >= alphabetSize) {
            return static_cast<std::int32_t>(failureMarker);
        }
    }
    if (negative && number != 0) {
        return static_cast<std::int32_t>(failureMarker);
    }
    return static_cast<unsigned char>(alphabet[static_cast<std::size_t>(number)]);
}

// The code text of a code: exactly two ASCII digits, "00" to "36".
inline constexpr std::size_t digitsPerCode = 2;
constexpr std::array<char, digitsPerCode> codeText(std::int64_t code) noexcept {
    return {static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10)};
}

// The code of an input byte: ASCII letters of either case fold to their
// capital; failureMarker for bytes without a code and for every byte above
// 0x7F (the two non-ASCII characters with a code are handled apart).
constexpr std::int64_t codeOfByte(unsigned byte) noexcept {
    if (byte >= 0x80) {
        return failureMarker;
    }
    const unsigned upper = byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte;
    return encodeChar(upper);
}

// The characters beyond ASCII whose upper case is in the alphabet: U+0131
// (as I) and U+017F (as S), both two bytes in UTF-8.
inline constexpr std::int64_t dotlessICode = encodeChar(U'I');
inline constexpr std::int64_t longSCode = encodeChar(U'S');

// The code of space, the one code that white space produces: trailing white
// space of the encoder is a run of it.
inline constexpr std::int64_t spaceCode = encodeChar(U' ');

// The byte-order mark U+FEFF in UTF-8, and how many of its bytes the text
// from p to end begins with: 3 for the whole mark, 1 or 2 when the text ends
// inside it, else 0.
inline constexpr std::array<unsigned char, 3> byteOrderMark{0xEF, 0xBB, 0xBF};
constexpr std::size_t byteOrderMarkPrefix(const unsigned char* p, const unsigned char* end) noexcept {
    std::size_t seen = 0;
    while (seen < byteOrderMark.size() && p + seen < end) {
        if (p[seen] != byteOrderMark[seen]) {
            return 0;
        }
        ++seen;
    }
    return seen;
}

namespace checks {

constexpr bool symbolsAreAsciiAndUnique() {
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        if (static_cast<unsigned char>(alphabet[i]) >= 0x80 || alphabet.find(alphabet[i]) != i) {
            return false;
        }
    }
    return true;
}

// No lower-case letter is a symbol of its own: folding a letter to its
// capital never merges two codes.
constexpr bool noLowerCaseSymbols() {
    for (char32_t c = U'a'; c <= U'z'; ++c) {
        if (encodeChar(c) != failureMarker) {
            return false;
        }
    }
    return true;
}

}  // namespace checks

static_assert(checks::symbolsAreAsciiAndUnique(), "symbols are single ASCII bytes, each once");
static_assert(checks::noLowerCaseSymbols());
static_assert(alphabetSize <= 100 && digitsPerCode == 2, "a code is written as two decimal digits");
static_assert(spaceCode != failureMarker && dotlessICode != failureMarker && longSCode != failureMarker);

}  // namespace vel::format

// Recognition of the Unicode White_Space characters in UTF-8 text, shared by
// the encoder's trimming and the decoder's cleaning.
//
// A white-space sequence always begins with a byte that can only start a
// character (never a continuation byte), so wherever its bytes appear they
// form that character in a left-to-right UTF-8 scan, whatever precedes them.
// Matching the exact byte sequences is therefore the same as decoding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vel::whitespace {

// Returned by whiteSpaceLength when the bytes available are a proper prefix
// of a white-space sequence, so only more input can decide.
inline constexpr int needMoreInput = -1;

// True for the single-byte white space: tab, line feed, vertical tab, form
// feed, carriage return and space.
constexpr bool isAsciiWhiteSpace(unsigned char byte) noexcept {
    return byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
}

// The length in bytes of the White_Space character that starts at text (1 to
// 3), 0 when the character there is not white space, or needMoreInput.
// available is at least 1.
constexpr int whiteSpaceLength(const unsigned char* text, std::size_t available) noexcept {
    const unsigned char lead = text[0];
    if (lead < 0x80) {
        return isAsciiWhiteSpace(lead) ? 1 : 0;
    }
    if (lead != 0xC2 && lead != 0xE1 && lead != 0xE2 && lead != 0xE3) {
        return 0;
    }
    if (available < 2) {
        return needMoreInput;
    }
    const unsigned char second = text[1];
    if (lead == 0xC2) {
        return second == 0x85 || second == 0xA0 ? 2 : 0;  // U+0085, U+00A0
    }
    // Three-byte forms: U+1680 (E1 9A 80); U+2000..U+200A, U+2028, U+2029,
    // U+202F (E2 80 xx); U+205F (E2 81 9F); U+3000 (E3 80 80).
    const bool plausible = (lead == 0xE1 && second == 0x9A) || (lead == 0xE2 && (second == 0x80 || second == 0x81)) ||
                           (lead == 0xE3 && second == 0x80);
    if (!plausible) {
        return 0;
    }
    if (available < 3) {
        return needMoreInput;
    }
    const unsigned char third = text[2];
    bool white = false;
    if (lead == 0xE2 && second == 0x80) {
        white = third <= 0x8A || third == 0xA8 || third == 0xA9 || third == 0xAF;
        white = white && third >= 0x80;
    } else if (lead == 0xE2) {
        white = third == 0x9F;
    } else {
        white = third == 0x80;
    }
    return white ? 3 : 0;
}

// Bit b set for every ASCII white-space byte b; all of them are below 64, so
// a vector kernel can test a byte by its low six bits once larger bytes are
// set aside.
inline constexpr std::uint64_t asciiWhiteSpaceBits = [] {
    std::uint64_t bits = 0;
    for (unsigned byte = 0; byte < 0x80; ++byte) {
        if (isAsciiWhiteSpace(static_cast<unsigned char>(byte))) {
            bits |= std::uint64_t{1} << byte;
        }
    }
    return bits;
}();

}  // namespace vel::whitespace

/*
 * Turns arbitrary bytes into a double-quoted text with escapes for whatever should not appear raw.
 * quote walks its input from the front: decodeUtf8 takes one character at a time, and isPrintable
 * then decides whether its bytes are copied or written as a hex escape. Bytes that do not form
 * valid UTF-8 are escaped singly, so no input is refused.
 */
#include "cli/quote.hpp"

#include <algorithm>
#include <iterator>

#include "cli/printable.hpp"

namespace cli {

bool isPrintable(char32_t character) noexcept {
    if (character < 0x80) {
        return character >= 0x20 && character < 0x7F;
    }
    const auto ranges = printableRanges();
    // Finds the first range that starts after the character; only the range before it can contain
    // the character. This relies on the ranges being sorted and not overlapping.
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), character,
                                        [](char32_t c, const CodeRange& range) { return c < range.first; });
    return after != ranges.begin() && character <= std::prev(after)->last;
}

// Returns the number of bytes used, or 0 for an invalid or cut-off sequence, leaving character
// unset. The text must not be empty, since the lead byte is read unchecked.
std::size_t decodeUtf8(std::string_view text, char32_t& character) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        character = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0;
    unsigned char low = 0x80;  // bounds of the second byte
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0FU;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07U;
        low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong forms
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            return 0;
        }
        // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6U) | (next & 0x3FU);
    }
    character = value;
    return length;
}

namespace {

// Writes exactly the given number of digits, highest first and zero-padded: 7 with two digits
// gives 07.
void appendHex(std::string& out, char32_t value, int digits) {
    constexpr std::string_view hex = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += hex[(value >> static_cast<unsigned>(shift)) & 0xFU];
    }
}

}  // namespace

std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    while (!text.empty()) {
        char32_t c = 0;
        const std::size_t length = decodeUtf8(text, c);
        if (length == 0) {
            out += "\\x";
            appendHex(out, static_cast<unsigned char>(text.front()), 2);
            // Skips one byte only, so that a valid character right after a broken sequence is
            // still decoded.
            text.remove_prefix(1);
            continue;
        }
        // Must precede the switch, whose cases continue the loop; the copy below therefore reaches
        // back by length.
        text.remove_prefix(length);
        switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\a':
                out += "\\a";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\f':
                out += "\\f";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\v':
                out += "\\v";
                continue;
            default:
                break;
        }
        if (isPrintable(c)) {
            // Printable: copy the original bytes.
            out.append(text.data() - length, length);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            appendHex(out, c, 2);
        } else if (c < 0x10000) {
            out += "\\u";
            appendHex(out, c, 4);
        } else {
            out += "\\U";
            appendHex(out, c, 8);
        }
    }
    out += '"';
    return out;
}

}  // namespace cli

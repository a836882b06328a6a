/*
 * Turns text into shifted two-digit codes over an alphabet of 37 symbols, and back. Both
 * directions first split the bytes into characters, so that white space is judged by whole
 * characters. Encoding then trims a line, maps characters to codes and lays out the digits;
 * decoding joins the bytes that remain and reads them in pairs.
 */
#include "reference.hpp"

#include <vector>

#include "cli/quote.hpp"

namespace reference {
namespace {

// A symbol's place is its code: space 0, A to Z 1 to 26, 0 to 9 27 to 36. encode searches this
// text and decode indexes it, so its order is the format.
const std::string_view symbols = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The % of C++ keeps the sign of the dividend, so a negative remainder is moved up: -3 gives 34.
std::int64_t modulo37(std::int64_t value) {
    const std::int64_t remainder = value % 37;
    return remainder < 0 ? remainder + 37 : remainder;
}

struct Character {
    char32_t value;  // U+FFFD for a byte where no valid sequence begins
    std::string_view bytes;
};

// The views in the result point into text, which must outlive them.
std::vector<Character> characters(std::string_view text) {
    std::vector<Character> out;
    while (!text.empty()) {
        char32_t c = 0;
        std::size_t length = cli::decodeUtf8(text, c);
        // A broken byte becomes a character of its own, which also keeps the loop moving.
        if (length == 0) {
            c = 0xFFFD;
            length = 1;
        }
        out.push_back({c, text.substr(0, length)});
        text.remove_prefix(length);
    }
    return out;
}

bool isWhiteSpace(const Character& c) {
    const char32_t v = c.value;
    if (v == 0xFFFD) {
        return false;
    }
    return (v >= 0x09 && v <= 0x0D) || v == 0x20 || v == 0x85 || v == 0xA0 || v == 0x1680 ||
           (v >= 0x2000 && v <= 0x200A) || v == 0x2028 || v == 0x2029 || v == 0x202F || v == 0x205F || v == 0x3000;
}

// The symbol that a character stands for, or 0: letters in either case,
// digits, space, and the two letters beyond ASCII whose capital is in the
// alphabet.
char symbolOf(char32_t c) {
    if (c >= U'a' && c <= U'z') {
        return static_cast<char>(c - U'a' + U'A');
    }
    if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U' ') {
        return static_cast<char>(c);
    }
    if (c == 0x131) {
        return 'I';
    }
    if (c == 0x17F) {
        return 'S';
    }
    return 0;
}

}  // namespace

std::string codeText(std::int64_t code) {
    return {static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10)};
}

std::string formatOutput(std::span<const std::int64_t> encoded, std::int64_t groupSize, std::int64_t lineSize) {
    std::string digits;
    for (const std::int64_t code : encoded) {
        digits += codeText(code);
    }
    std::string laidOut;
    const std::size_t length = digits.size();
    if (groupSize > 0) {
        const auto size = static_cast<std::uint64_t>(groupSize);
        std::int64_t groupCounter = 0;
        for (std::uint64_t i = 0; i < length; i += size) {
            const bool more = size < length - i;
            laidOut.append(digits, i, more ? size : length - i);
            if (more) {
                laidOut += ' ';
            }
            ++groupCounter;
            // The space is already written, so a full line ends in a space and a line feed: 010203
            // with groups of 2, one to a line, gives "01 \n02 \n03".
            if (lineSize > 0 && groupCounter >= lineSize && more) {
                laidOut += '\n';
                groupCounter = 0;
            }
        }
    } else {
        std::int64_t counter = 0;
        for (std::size_t i = 0; i < length; ++i) {
            laidOut += digits[i];
            ++counter;
            if (lineSize > 0 && counter >= lineSize && i + 1 < length) {
                laidOut += '\n';
                counter = 0;
            }
        }
    }
    return laidOut;
}

std::string encode(std::string_view input, std::int64_t shift, std::int64_t groupSize, std::int64_t lineSize) {
    std::string_view line = input.substr(0, input.find('\n'));
    if (line.starts_with("\xEF\xBB\xBF")) {
        line.remove_prefix(3);  // a byte-order mark as the very first character
    }
    const std::vector<Character> chars = characters(line);
    std::size_t first = 0;
    std::size_t last = chars.size();
    // Any character that is not white space stops the trimming, even one without a symbol: a comma
    // in front keeps the spaces after it, and they become codes.
    while (first < last && isWhiteSpace(chars[first])) {
        ++first;
    }
    while (last > first && isWhiteSpace(chars[last - 1])) {
        --last;
    }
    std::vector<std::int64_t> encoded;
    for (std::size_t i = first; i < last; ++i) {
        const char symbol = symbolOf(chars[i].value);
        if (symbol != 0) {
            const auto code = static_cast<std::int64_t>(symbols.find(symbol));
            // Reducing the shift first keeps the sum within 0 to 72, so no shift can overflow it.
            // Z with shift 15 gives 41, then 4.
            encoded.push_back(modulo37(code + modulo37(shift)));
        }
    }
    return formatOutput(encoded, groupSize, lineSize);
}

std::string decode(std::string_view input, std::int64_t shift) {
    if (input.starts_with("\xEF\xBB\xBF")) {
        input.remove_prefix(3);  // a byte-order mark at the very start
    }
    std::string cleaned;
    for (const Character& c : characters(input)) {
        if (!isWhiteSpace(c)) {
            cleaned += c.bytes;
        }
    }
    std::string decoded;
    // Pairs start at even places only: a bad pair is skipped whole, and a single byte left at the
    // end is dropped.
    for (std::size_t i = 0; i + 2 <= cleaned.size(); i += 2) {
        const std::string_view pair = std::string_view(cleaned).substr(i, 2);
        int number = 0;
        if (pair[0] >= '0' && pair[0] <= '9' && pair[1] >= '0' && pair[1] <= '9') {
            number = (pair[0] - '0') * 10 + (pair[1] - '0');
        } else if ((pair[0] == '+' || pair[0] == '-') && pair[1] >= '0' && pair[1] <= '9') {
            number = (pair[0] == '-' ? -1 : 1) * (pair[1] - '0');
        } else {
            continue;
        }
        // number runs from -9 to 99. Under shift 2, "-2" gives -4, then 33, the symbol 6; under
        // shift 0, "99" gives 25, Y.
        decoded += symbols[static_cast<std::size_t>(modulo37(number - modulo37(shift)))];
    }
    return decoded;
}

}  // namespace reference

/*
 * Draws option values, piece sizes and text from one FuzzedDataProvider, and prints a failed check
 * before aborting. The choose functions consume the same provider, so the order of calls decides
 * which bytes each one gets. chooseText takes whatever remains, so it has to come after the other
 * choices. A provider that has run out yields the low end of each range, so an empty input still
 * gives valid choices: shift 0, layout sizes 0 and one piece of 1 byte.
 */
#include "choices.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace fuzz {

std::int64_t chooseShift(FuzzedDataProvider& data) {
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t special[] = {0, 1, -1, 2, 36, 37, -37, 38, min, min + 1, min + 36, max, max - 1, max - 36};
    // Selectors 2 and 3 both reach the default, so about half of the shifts are arbitrary 64-bit
    // values.
    switch (data.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return special[data.ConsumeIntegralInRange<std::size_t>(0, std::size(special) - 1)];
        case 1:
            return data.ConsumeIntegralInRange<std::int64_t>(-100, 100);
        default:
            return data.ConsumeIntegral<std::int64_t>();
    }
}

std::int64_t chooseLayoutSize(FuzzedDataProvider& data) {
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t special[] = {0, -1, min, max, max - 1, 1LL << 32, 16384, 16385, 32768};
    // Six of the eight selectors give -2 to 40.
    switch (data.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
            return special[data.ConsumeIntegralInRange<std::size_t>(0, std::size(special) - 1)];
        case 1:
            return data.ConsumeIntegral<std::int64_t>();
        default:
            return data.ConsumeIntegralInRange<std::int64_t>(-2, 40);
    }
}

std::vector<std::size_t> choosePieces(FuzzedDataProvider& data) {
    // Neither the list nor a piece in it may be empty: callers cycle through the sizes until the
    // text is used up, and would not end on zeros.
    std::vector<std::size_t> pieces(data.ConsumeIntegralInRange<std::size_t>(1, 6));
    for (std::size_t& piece : pieces) {
        piece = data.ConsumeBool() ? data.ConsumeIntegralInRange<std::size_t>(1, 9)
                                   : data.ConsumeIntegralInRange<std::size_t>(1, 40000);
    }
    return pieces;
}

std::string chooseText(FuzzedDataProvider& data) {
    const bool repeat = data.ConsumeIntegralInRange<int>(0, 63) == 0;
    // Drawn before the text, which leaves nothing to draw from.
    const std::size_t times = repeat ? data.ConsumeIntegralInRange<std::size_t>(2, 2000) : 1;
    const std::string text = data.ConsumeRemainingBytesAsString();
    std::string out;
    // The size is tested before each copy, so a single text goes in whole however long it is; 3000
    // bytes repeated stop after 7 copies, at 21000.
    for (std::size_t i = 0; i < times && out.size() < 20000; ++i) {
        out += text;
    }
    return out;
}

std::string escaped(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xC2 would be negative and print as more than two
        // hexadecimal digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            // Backslash, x, two digits and the closing NUL.
            char hex[5];
            static_cast<void>(std::snprintf(hex, sizeof hex, "\\x%02x", byte));
            out += hex;
        }
    }
    return out;
}

void fail(const std::string& what, const std::string& input) {
    // Escaping also keeps a NUL in the input from cutting the output short at %s.
    static_cast<void>(std::fprintf(stderr, "check failed: %s\ninput: \"%s\"\n", what.c_str(), escaped(input).c_str()));
    std::abort();
}

}  // namespace fuzz

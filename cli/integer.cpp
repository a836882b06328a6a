#include "cli/integer.hpp"

#include <limits>

namespace cli {
namespace {

constexpr unsigned noDigit = 99;

constexpr unsigned digitValue(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned>(c - 'a') + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<unsigned>(c - 'A') + 10;
    }
    return noDigit;
}

// Every "_" must stand between two digits, where a base prefix counts as a
// digit before it. The characters other than "_" are known to be digits.
bool underscoresWellPlaced(std::string_view digits, bool afterPrefix) noexcept {
    bool previousIsDigit = afterPrefix;
    for (const char c : digits) {
        if (c == '_') {
            if (!previousIsDigit) {
                return false;
            }
            previousIsDigit = false;
        } else {
            previousIsDigit = true;
        }
    }
    return previousIsDigit;
}

}  // namespace

IntegerResult parseInteger(std::string_view text) noexcept {
    if (text.empty()) {
        return {0, IntegerError::parse};
    }
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
        if (text.empty()) {
            return {0, IntegerError::parse};
        }
    }

    unsigned base = 10;
    bool prefixed = false;
    std::string_view digits = text;
    if (text.front() == '0') {
        const char marker = text.size() >= 3 ? text[1] : '\0';
        if (marker == 'b' || marker == 'B') {
            base = 2;
        } else if (marker == 'o' || marker == 'O') {
            base = 8;
        } else if (marker == 'x' || marker == 'X') {
            base = 16;
        }
        if (base != 10) {
            prefixed = true;
            digits.remove_prefix(2);
        } else {
            // The leading 0 of an octal number stays as a digit: it adds
            // nothing to the value and counts for the "_" rule.
            base = 8;
        }
    }

    constexpr std::uint64_t maxMagnitude = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t magnitude = 0;
    bool sawUnderscore = false;
    for (const char c : digits) {
        if (c == '_') {
            sawUnderscore = true;
            continue;
        }
        const unsigned digit = digitValue(c);
        if (digit >= base) {
            return {0, IntegerError::parse};
        }
        if (magnitude > (maxMagnitude - digit) / base) {
            return {0, IntegerError::range};
        }
        magnitude = magnitude * base + digit;
    }
    if (sawUnderscore && !underscoresWellPlaced(digits, prefixed)) {
        return {0, IntegerError::parse};
    }

    constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > maxPositive + (negative ? 1U : 0U)) {
        return {0, IntegerError::range};
    }
    // Unsigned negation wraps, and the conversion to a signed type is
    // modular, so -2^63 comes out without any signed overflow.
    const std::uint64_t bits = negative ? 0 - magnitude : magnitude;
    return {static_cast<std::int64_t>(bits), IntegerError::none};
}

std::string_view reasonText(IntegerError error) noexcept {
    switch (error) {
        case IntegerError::parse:
            return "parse error";
        case IntegerError::range:
            return "value out of range";
        case IntegerError::none:
            break;
    }
    return "";
}

}  // namespace cli

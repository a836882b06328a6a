/*
 * Runs an integer parser over a table of texts and compares the error, and on success the value,
 * with what each row expects. The rows cover signs, base prefixes, underscores between digits and
 * the limits of a signed 64-bit number. A second test fixes the wording given for the two kinds of
 * failure.
 */
#include "cli/integer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using cli::IntegerError;

// One row of the table. The value counts only where the error is none; the 0 in failing rows is
// never compared.
struct IntegerCase {
    const char* text;
    std::int64_t value;
    IntegerError error;
};

TEST(ParseInteger, Table) {
    constexpr auto parse = IntegerError::parse;
    constexpr auto range = IntegerError::range;
    constexpr auto ok = IntegerError::none;
    // A leading 0 without a letter means octal, so "010" is 8 and "08" fails on its second digit.
    // The sign comes before the prefix, as in "-0x10". A single underscore may stand between
    // digits or straight after a prefix, but not first, last or doubled, and "0_7" counts as octal
    // 7. The range depends on the sign: 9223372036854775808 is too large as it stands, yet fits
    // with a minus in front.
    const IntegerCase cases[] = {
        // Bases and prefixes.
        {"0", 0, ok},
        {"-0", 0, ok},
        {"+0", 0, ok},
        {"7", 7, ok},
        {"+7", 7, ok},
        {"-3", -3, ok},
        {"010", 8, ok},
        {"0x1F", 31, ok},
        {"0X1f", 31, ok},
        {"0b101", 5, ok},
        {"0B101", 5, ok},
        {"0o17", 15, ok},
        {"0O17", 15, ok},
        {"00", 0, ok},
        {"-0x10", -16, ok},
        {"0xZ", 0, parse},
        {"08", 0, parse},
        {"0b2", 0, parse},
        {"0x", 0, parse},
        {"0b", 0, parse},
        {"0o", 0, parse},
        {"0o8", 0, parse},
        {"12a", 0, parse},
        {"1.5", 0, parse},
        {"--5", 0, parse},
        {"+-5", 0, parse},
        {"", 0, parse},
        {"+", 0, parse},
        {"-", 0, parse},
        {" 1", 0, parse},
        {"1 ", 0, parse},
        {"١", 0, parse},  // a non-ASCII digit
        // Underscores.
        {"1_000", 1000, ok},
        {"0_7", 7, ok},
        {"0x_1F", 31, ok},
        {"0b_1_0", 2, ok},
        {"1__0", 0, parse},
        {"_1", 0, parse},
        {"1_", 0, parse},
        {"0x_", 0, parse},
        {"-_1", 0, parse},
        {"_", 0, parse},
        // Range.
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), ok},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), ok},
        {"0x7fffffffffffffff", std::numeric_limits<std::int64_t>::max(), ok},
        {"-0x8000000000000000", std::numeric_limits<std::int64_t>::min(), ok},
        {"9223372036854775808", 0, range},
        {"-9223372036854775809", 0, range},
        {"18446744073709551615", 0, range},
        {"18446744073709551616", 0, range},
        {"99999999999999999999", 0, range},
        // The limits in every base: 2^63 - 1, -2^63, then 2^64 - 1 (the largest
        // magnitude) and 2^64 (past it).
        {"0b111111111111111111111111111111111111111111111111111111111111111", std::numeric_limits<std::int64_t>::max(),
         ok},
        {"-0b1000000000000000000000000000000000000000000000000000000000000000",
         std::numeric_limits<std::int64_t>::min(), ok},
        {"0b1111111111111111111111111111111111111111111111111111111111111111", 0, range},
        {"0b10000000000000000000000000000000000000000000000000000000000000000", 0, range},
        {"0777777777777777777777", std::numeric_limits<std::int64_t>::max(), ok},
        {"-0o1000000000000000000000", std::numeric_limits<std::int64_t>::min(), ok},
        {"01777777777777777777777", 0, range},
        {"0o2000000000000000000000", 0, range},
        {"-0xffffffffffffffff", 0, range},
        {"0x1_0000_0000_0000_0000", 0, range},
        {"-0x8000000000000001", 0, range},
        {"0xZZ", 0, parse},
        // Out of range is reported at once, before a later bad character or "_".
        {"99999999999999999999x", 0, range},
        {"99999999999999999999__", 0, range},
        // A bad character is reported at once, before an overflow behind it.
        {"9x99999999999999999999", 0, parse},
    };
    for (const auto& c : cases) {
        const auto result = cli::parseInteger(c.text);
        // The quotes in the message make an empty text or a stray blank visible when a row fails.
        EXPECT_EQ(result.error, c.error) << '"' << c.text << '"';
        // A failed parse promises nothing here about its value, so a parser that leaves a partial
        // result beside the error still passes.
        if (c.error == ok) {
            EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
        }
    }
}

// The texts are compared whole, so any change to their wording has to be made here as well.
TEST(ParseInteger, ReasonTexts) {
    EXPECT_EQ(cli::reasonText(IntegerError::parse), "parse error");
    EXPECT_EQ(cli::reasonText(IntegerError::range), "value out of range");
}

}  // namespace

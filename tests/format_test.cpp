/*
 * Checks a cipher over 37 symbols: characters become codes 0 to 36, codes move by a signed 64-bit
 * shift modulo 37 and back, and numbers written as text become symbols again. The expected values
 * come from residues worked out by hand, from plain arithmetic on numbers too small to overflow,
 * or from literal tables. The round trips then tie the opposite directions together. The tests
 * share only the two limits below and can run in any order.
 */
#include "format.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

constexpr std::int64_t maxShift = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t minShift = std::numeric_limits<std::int64_t>::min();

TEST(EncodeChar, FindsExactlyTheAlphabet) {
    // Going past 0x7F matters because the cast to char drops the high bits: 0x130 becomes '0',
    // which find places at 27, though the character is not in the alphabet. The c < 0x80 test
    // makes the expected result a failure there.
    for (char32_t c = 0; c < 0x300; ++c) {
        const auto at = vel::format::alphabet.find(static_cast<char>(c));
        const std::int64_t expected =
            c < 0x80 && at != std::string_view::npos ? static_cast<std::int64_t>(at) : vel::format::failureMarker;
        EXPECT_EQ(vel::format::encodeChar(c), expected) << "U+" << std::hex << static_cast<std::uint32_t>(c);
    }
    // The loop takes its expectations from the alphabet itself, so it would still pass if the
    // symbols were reordered. These literals pin the order and the value of the failure marker.
    EXPECT_EQ(vel::format::encodeChar(U' '), 0);
    EXPECT_EQ(vel::format::encodeChar(U'A'), 1);
    EXPECT_EQ(vel::format::encodeChar(U'Z'), 26);
    EXPECT_EQ(vel::format::encodeChar(U'0'), 27);
    EXPECT_EQ(vel::format::encodeChar(U'9'), 36);
    EXPECT_EQ(vel::format::encodeChar(U'a'), -1);
    EXPECT_EQ(vel::format::encodeChar(U'É'), -1);
    EXPECT_EQ(vel::format::encodeChar(0x141), -1);  // low byte is 'A'
}

TEST(Shift, Examples) {
    EXPECT_EQ(vel::format::applyShift(1, 2), 3);
    EXPECT_EQ(vel::format::applyShift(36, 1), 0);
    EXPECT_EQ(vel::format::applyShift(0, -1), 36);
    EXPECT_EQ(vel::format::applyShift(5, 37), 5);
    // 5 - 38 is -33, and % in C++ would leave it negative; one more 37 gives 4.
    EXPECT_EQ(vel::format::applyShift(5, -38), 4);
    EXPECT_EQ(vel::format::applyReverseShift(0, 1), 36);
}

// The true sum modulo 37, not the wrapped 64-bit sum, at the limits.
TEST(Shift, ExactAtTheLimits) {
    // 2^63 - 1 = 37 * 249280325320399346 + 5
    EXPECT_EQ(vel::format::applyShift(1, maxShift), 6);
    EXPECT_EQ(vel::format::applyReverseShift(6, maxShift), 1);
    // -2^63 = -(37 * 249280325320399346 + 6)
    EXPECT_EQ(vel::format::applyShift(1, minShift), 32);
    // Going back by the minimum means adding 2^63, which has no signed 64-bit form, so the shift
    // cannot simply be negated. The residue of the minimum is -6, and 1 + 6 = 7.
    EXPECT_EQ(vel::format::applyReverseShift(1, minShift), 7);
    EXPECT_EQ(vel::format::applyShift(maxShift, maxShift), 10);
    EXPECT_EQ(vel::format::applyShift(minShift, minShift), 25);
    // The residues are -6 and 5, so -6 - 5 = -11, and adding 37 gives 26.
    EXPECT_EQ(vel::format::applyReverseShift(minShift, maxShift), 26);
}

// Every pair of extreme values, in both directions, against residues worked
// out by hand (2^63 = 37 * 249280325320399346 + 6). Naive arithmetic would
// overflow here, which the sanitizer build turns into a failure.
TEST(Shift, ExactForEveryPairOfExtremes) {
    // The first operand takes extreme values too, not just codes 0 to 36. A negative value's
    // residue is counted up from below: -2^63 leaves -6, hence 31.
    const struct {
        std::int64_t value;
        std::int64_t residue;  // value mod 37, in 0..36
    } extremes[] = {
        {minShift, 31}, {minShift + 1, 32}, {minShift + 37, 31}, {-37, 0},      {-1, 36}, {0, 0},
        {1, 1},         {36, 36},           {maxShift - 1, 4},   {maxShift, 5},
    };
    for (const auto& a : extremes) {
        for (const auto& b : extremes) {
            EXPECT_EQ(vel::format::applyShift(a.value, b.value), (a.residue + b.residue) % 37)
                << a.value << " + " << b.value;
            // The added 37 keeps the dividend positive: residues 0 and 36 give 0 - 36 + 37 = 1.
            EXPECT_EQ(vel::format::applyReverseShift(a.value, b.value), (a.residue - b.residue + 37) % 37)
                << a.value << " - " << b.value;
        }
    }
}

TEST(Shift, EveryCodeRoundTripsForEveryKindOfShift) {
    const std::int64_t shifts[] = {
        0, 1, -1, 36, 37, -37, 38, 1000003, maxShift, maxShift - 36, minShift, minShift + 1, minShift + 37};
    for (const std::int64_t shift : shifts) {
        for (std::int64_t code = 0; code < 37; ++code) {
            const std::int64_t shifted = vel::format::applyShift(code, shift);
            // The round trip alone would accept an unreduced sum, such as 37 for code 36 and shift
            // 1, since reversing it still gives 36. These bounds rule that out, and a failure ends
            // the test.
            ASSERT_GE(shifted, 0);
            ASSERT_LT(shifted, 37);
            EXPECT_EQ(vel::format::applyReverseShift(shifted, shift), code) << "shift " << shift << " code " << code;
        }
    }
}

TEST(Shift, DependsOnlyOnTheShiftModulo37) {
    for (std::int64_t shift = -80; shift <= 80; ++shift) {
        for (std::int64_t code = 0; code < 37; ++code) {
            // The inner % keeps the sign of its dividend, so 37 is added and the outer % takes 37
            // itself back to 0. For code 0 and shift -80: -80 % 37 = -6, then 31.
            EXPECT_EQ(vel::format::applyShift(code, shift), ((code + shift) % 37 + 37) % 37);
            EXPECT_EQ(vel::format::applyReverseShift(code, shift), ((code - shift) % 37 + 37) % 37);
        }
    }
}

// The accepted form is at most one sign and then decimal digits, with no blanks and nothing after
// them. Leading zeros and "-0" pass because only the value has to lie in 0 to 36. The long row
// must fail rather than wrap into that range.
TEST(DecodePair, Table) {
    const struct {
        const char* text;
        std::int32_t symbol;
    } cases[] = {
        {"00", ' '},
        {"01", 'A'},
        {"26", 'Z'},
        {"27", '0'},
        {"36", '9'},
        {"+5", 'E'},
        {"5", 'E'},
        {"-0", ' '},
        {"+0", ' '},
        {"0036", '9'},
        {"37", -1},
        {"99", -1},
        {"-1", -1},
        {"ab", -1},
        {"1 ", -1},
        {" 1", -1},
        {"", -1},
        {"+", -1},
        {"-", -1},
        {"+-1", -1},
        {"0x1", -1},
        {"1_0", -1},
        {"100000000000000000000000", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vel::format::decodePair(c.text), c.symbol) << '"' << c.text << '"';
    }
}

TEST(CodeText, IsAlwaysTwoDigits) {
    for (std::int64_t code = 0; code < 37; ++code) {
        const auto text = vel::format::codeText(code);
        char expected[3];
        static_cast<void>(std::snprintf(expected, sizeof expected, "%02d", static_cast<int>(code)));
        // The length is given explicitly, so the test does not depend on a terminator after the
        // two digits.
        EXPECT_EQ(std::string(text.data(), 2), expected);
        EXPECT_EQ(vel::format::decodePair({text.data(), 2}), static_cast<unsigned char>(vel::format::alphabet[code]));
    }
}

}  // namespace

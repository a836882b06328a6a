#include "vel/codec.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "feeding.hpp"
#include "reference.hpp"

namespace {

// The codes of "This is a test" under shift 2.
const std::vector<std::int64_t> thisIsATest = {22, 10, 11, 21, 2, 11, 21, 2, 3, 2, 22, 7, 21, 22};

struct LayoutCase {
    std::int64_t groupSize;
    std::int64_t lineSize;
    std::string laidOut;
};

TEST(FormatOutput, Layouts) {
    const LayoutCase cases[] = {
        {0, 0, "2210112102112102030222072122"},
        {4, 0, "2210 1121 0211 2102 0302 2207 2122"},
        {5, 0, "22101 12102 11210 20302 22072 122"},
        {4, 3, "2210 1121 0211 \n2102 0302 2207 \n2122"},
        {0, 10, "2210112102\n1121020302\n22072122"},
        {-4, 10, "2210112102\n1121020302\n22072122"},
        {4, -3, "2210 1121 0211 2102 0302 2207 2122"},
        {4, 7, "2210 1121 0211 2102 0302 2207 2122"},
        {0, 28, "2210112102112102030222072122"},
        {0, 27, "221011210211210203022207212\n2"},
        {28, 0, "2210112102112102030222072122"},
        {28, 1, "2210112102112102030222072122"},
        {100, 1, "2210112102112102030222072122"},
        {INT64_MAX, INT64_MAX, "2210112102112102030222072122"},
        {1, 0, "2 2 1 0 1 1 2 1 0 2 1 1 2 1 0 2 0 3 0 2 2 2 0 7 2 1 2 2"},
        {4, 1, "2210 \n1121 \n0211 \n2102 \n0302 \n2207 \n2122"},
        {1, 1,
         "2 \n2 \n1 \n0 \n1 \n1 \n2 \n1 \n0 \n2 \n1 \n1 \n2 \n1 \n0 \n2 \n0 \n3 \n0 \n2 \n2 \n2 \n0 \n7 \n2 \n1 \n2 "
         "\n2"},
        {0, 1, "2\n2\n1\n0\n1\n1\n2\n1\n0\n2\n1\n1\n2\n1\n0\n2\n0\n3\n0\n2\n2\n2\n0\n7\n2\n1\n2\n2"},
    };
    for (const auto& c : cases) {
        const std::string laidOut = reference::formatOutput(thisIsATest, c.groupSize, c.lineSize);
        EXPECT_EQ(laidOut, c.laidOut) << "-g " << c.groupSize << " -l " << c.lineSize;
        EXPECT_EQ(vel::layoutLength(28, c.groupSize, c.lineSize), laidOut.size());
    }
    EXPECT_EQ(reference::formatOutput({}, 4, 3), "");
    EXPECT_EQ(reference::formatOutput(std::vector<std::int64_t>{16}, 1, 1), "1 \n6");
}

struct EncodeCase {
    std::string input;
    std::int64_t shift, groupSize, lineSize;
    std::string output;
};

// Runs the streaming encoder with the input cut at every position and in
// pieces of every small size, and the plain reference, against expected.
void expectEveryWay(const EncodeCase& c) {
    const std::string where = ::testing::PrintToString(c.input) + " -s " + std::to_string(c.shift) + " -g " +
                              std::to_string(c.groupSize) + " -l " + std::to_string(c.lineSize);
    EXPECT_EQ(reference::encode(c.input, c.shift, c.groupSize, c.lineSize), c.output) << where;
    EXPECT_EQ(reference::encodeInPieces(c.input, c.shift, c.groupSize, c.lineSize), c.output) << where;
    for (std::size_t size = 1; size <= 5; ++size) {
        EXPECT_EQ(reference::encodeInPieces(c.input, c.shift, c.groupSize, c.lineSize, {size}), c.output)
            << where << " in pieces of " << size;
    }
    for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
        EXPECT_EQ(reference::encodeInPieces(c.input, c.shift, c.groupSize, c.lineSize, {cut, c.input.size()}), c.output)
            << where << " cut at " << cut;
    }
}

TEST(Encoder, LinesTrimmingAndTheAcceptedSet) {
    const EncodeCase cases[] = {
        {"This is a test", 2, 4, 0, "2210 1121 0211 2102 0302 2207 2122"},
        {"This is a test\n", 2, 0, 0, "2210112102112102030222072122"},
        {"  This is a test!\r\nmore lines\nhere", 2, 0, 0, "2210112102112102030222072122"},
        {"tHIS IS A TEST", 2, 0, 0, "2210112102112102030222072122"},
        {"This  is\ta test", 2, 0, 0, "2210112102021121030222072122"},
        {"This\x1Ais", 0, 0, 0, "200809190919"},
        {"\xC4\xB1\xC5\xBF", 0, 0, 0, "0919"},
        {"\xE2\x84\xAA\xC3\xA9\xD9\xA3\xEF\xBC\xA1", 0, 0, 0, ""},  // Kelvin, é, Arabic 3, fullwidth A
        {"\xC4\xB0\xC2\xB2", 0, 0, 0, ""},                          // capital I with dot, superscript 2
        {"\xE2\x41\xFF\x42", 0, 0, 0, "0102"},
        {"0123456789", 0, 0, 0, "27282930313233343536"},
        // A byte-order mark as the very first character is absent: the
        // trimming goes on past it. Anywhere else it is dropped like any
        // character without a code, and ends the trimming.
        {"\xEF\xBB\xBF hi", 0, 0, 0, "0809"},
        {"\xEF\xBB\xBF", 0, 0, 0, ""},
        {"\xEF\xBB\xBF \t\xC2\xA0", 0, 0, 0, ""},
        {"\xEF\xBB\xBF\xEF\xBB\xBF hi", 0, 0, 0, "000809"},
        {" \xEF\xBB\xBF hi", 0, 0, 0, "000809"},
        {"\xEF\xBB hi", 0, 0, 0, "000809"},
        {"a\xEF\xBB\xBF hi \xEF\xBB\xBF ", 0, 0, 0, "0100080900"},
        {"\xE3\x80\x80\xC2\xA0 hi \xE2\x80\xA8", 0, 0, 0, "0809"},
        {"\xC2\x85\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\v\f a", 0, 0, 0, "01"},
        {"a \xE2\x80\x8B", 0, 0, 0, "0100"},  // zero-width space is not white space
        {"a \xE2\x80", 0, 0, 0, "0100"},      // a cut sequence is not white space
        {"\xE2\x80 a", 0, 0, 0, "0001"},
        {"a \xC4", 0, 0, 0, "0100"},
        {"\xC4 a", 0, 0, 0, "0001"},
        {"a\xC4\xC4\xB1", 0, 0, 0, "0109"},
        {"\xC2\xC2\xA0 a", 0, 0, 0, "0001"},
        {"\xF0\x9F\x98\x80 a", 0, 0, 0, "0001"},
        {std::string("a\0b", 3), 0, 0, 0, "0102"},
        {"", 0, 0, 0, ""},
        {"\n", 0, 0, 0, ""},
        {"\nabc", 0, 0, 0, ""},
        {"!?.,", 5, 3, 2, ""},
        {" \t \r", 5, 3, 2, ""},
        {"abcde", 0, 2, 2, "01 02 \n03 04 \n05"},
        {"This is a test", 39, 0, 0, "2210112102112102030222072122"},
        {"This is a test", -35, 0, 0, "2210112102112102030222072122"},
        {"This is a test", 16, 5, 4, "36242 53516 25351 61716 \n36213 536"},
        {"a", INT64_MAX, 0, 0, "06"},
        {"a", INT64_MIN, 0, 0, "32"},
        // Trailing spaces that are trimmed take their separators with them.
        {"ab    \t", 0, 1, 1, "0 \n1 \n0 \n2"},
        {"a b", 0, 2, 1, "01 \n00 \n02"},
    };
    for (const auto& c : cases) {
        expectEveryWay(c);
    }
}

// Long lines cross the encoder's internal passes and every layout boundary.
TEST(Encoder, LongLinesMatchReference) {
    std::mt19937_64 random(7);
    std::string input;
    const std::string symbols = "abcXYZ019 !\t\xC4\xB1\xE2\x80\x80";
    for (int i = 0; i < 100000; ++i) {
        input += symbols[random() % symbols.size()];
    }
    for (const auto& [g, l] : std::vector<std::pair<int, int>>{{0, 0}, {5, 10}, {1, 0}, {0, 7}, {3, 1}, {16385, 2}}) {
        for (const std::size_t piece : {std::size_t{0}, std::size_t{4093}, std::size_t{65536}}) {
            EXPECT_EQ(reference::encodeInPieces(
                          input, 3, g, l, piece == 0 ? std::vector<std::size_t>{} : std::vector<std::size_t>{piece}),
                      reference::encode(input, 3, g, l))
                << "-g " << g << " -l " << l << " pieces " << piece;
        }
    }
}

// With little room at a time, what the encoder hands out is passed on at
// once: spaces at the end of what has been fed must not have been handed
// out, and spaces held back must come out, in order, once a character that
// is not white space follows, however long their run.
TEST(Encoder, HoldsTrailingSpacesBackAndReleasesThemInLittleRoom) {
    const std::string run(5000, ' ');
    const std::string inputs[] = {
        "a   ",
        "a   b",
        "a \t b  \t",
        std::string("a  \xC2\xA0 \xE2\x80\x80") + "b ",
        "a  \xE2",  // a cut character at the end is not white space
        "  \t" + run,
        "a" + run + "b" + run,
        "a" + run + "\t" + run + "!" + run,
        "a" + run + "\xC4",
    };
    for (const std::string& input : inputs) {
        for (const auto& [g, l] : std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}, {1, 1}, {5, 10}, {0, 3}}) {
            const std::string expected = reference::encode(input, 4, g, l);
            const std::size_t least = vel::encodedSizeBound(8, {4, g, l});
            for (const std::size_t room : {least, least + 1, least + 37, std::size_t{4096}}) {
                for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{700}, input.size()}) {
                    ASSERT_EQ(reference::encodeInPieces(input, 4, g, l, {piece}, {}, room), expected)
                        << ::testing::PrintToString(input.substr(0, 20)) << " size " << input.size() << " -g " << g
                        << " -l " << l << " room " << room << " pieces " << piece;
                }
            }
        }
    }
}

TEST(Encoder, KernelsByName) {
    const auto kernels = vel::builtKernels();
    ASSERT_GE(kernels.size(), 2U);
    EXPECT_EQ(kernels[kernels.size() - 2], "portable");
    EXPECT_EQ(kernels.back(), "plain");
    EXPECT_TRUE(vel::kernelRuns("portable"));
    EXPECT_TRUE(vel::kernelRuns("plain"));
    EXPECT_FALSE(vel::kernelRuns("no such kernel"));
    EXPECT_EQ(vel::Encoder({.kernel = "portable"}).kernel(), "portable");
    EXPECT_EQ(vel::Decoder({.kernel = "plain"}).kernel(), "plain");
    EXPECT_EQ(vel::Encoder({}).kernel(), vel::Decoder({}).kernel());  // the fastest that runs here
    EXPECT_NE(vel::Encoder({}).kernel(), "plain");
    EXPECT_THROW(static_cast<void>(vel::Encoder({.kernel = "no such kernel"}).kernel()), std::invalid_argument);
    EXPECT_THROW(static_cast<void>(vel::Decoder({.kernel = "no such kernel"}).kernel()), std::invalid_argument);
}

TEST(LayoutLength, SaturatesInsteadOfWrappingAround) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(vel::layoutLength(6148914691236517206, 1, 1), most);
    EXPECT_EQ(vel::layoutLength(most, 1, 0), most);
    EXPECT_EQ(vel::layoutLength(most, 0, 0), most);
    EXPECT_EQ(vel::encodedSizeBound(most / 2 + 1, {0, 0, 0}), most);
    EXPECT_EQ(vel::encodedSizeBound(most - 10, {0, 0, 0}), most);
    EXPECT_EQ(vel::decodedSizeBound(most), most / 2 + vel::decoderSlack);
    // Exact below the limit: 2^62 digits in groups of 2^61.
    EXPECT_EQ(vel::layoutLength(std::uint64_t{1} << 62, std::int64_t{1} << 61, 0), (std::uint64_t{1} << 62) + 1);
}

}  // namespace

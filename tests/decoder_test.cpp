#include "vel/codec.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "feeding.hpp"
#include "reference.hpp"

namespace {

struct DecodeCase {
    std::string input;
    std::int64_t shift;
    std::string output;
};

void expectEveryWay(const DecodeCase& c) {
    const std::string where = ::testing::PrintToString(c.input) + " -s " + std::to_string(c.shift);
    EXPECT_EQ(reference::decode(c.input, c.shift), c.output) << where;
    EXPECT_EQ(reference::decodeInPieces(c.input, c.shift), c.output) << where;
    for (std::size_t size = 1; size <= 5; ++size) {
        EXPECT_EQ(reference::decodeInPieces(c.input, c.shift, {size}), c.output) << where << " in pieces of " << size;
    }
    for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
        EXPECT_EQ(reference::decodeInPieces(c.input, c.shift, {cut, c.input.size()}), c.output)
            << where << " cut at " << cut;
    }
}

TEST(Decoder, CleaningAndPairing) {
    const DecodeCase cases[] = {
        // Grouping and line breaks, also inside a code.
        {"22101 12102 11210 20302 22072 122", 2, "THIS IS A TEST"},
        {"2210 1121 0211 2102 0302 2207 2122", 2, "THIS IS A TEST"},
        {"2210 1121\n0211 2102\n0302 2207\n2122\n", 2, "THIS IS A TEST"},
        {"0\n1\n0\n2\n", 0, "AB"},
        {"2421282831160231342820", 16, "HELLO WORLD"},
        {"24212 82831 16023 13428 20", 16, "HELLO WORLD"},
        {"2421282831160231342820", 0, "XU114PB471T"},
        {"0300070710321810130736", -5, "HELLO WORLD"},
        // Every white space character is ignored anywhere.
        {"2210 1121 0211 2102 0302 2207 2122\r\n", 2, "THIS IS A TEST"},
        {"2210 1121\r\n0211 2102\r\n0302 2207\r\n2122\r\n", 2, "THIS IS A TEST"},
        {"2210\t1121", 2, "THIS"},
        {"2210\xC2\xA0"
         "1121",
         2, "THIS"},
        {"0\v1\f0\xC2\x85"
         "2\xE1\x9A\x80"
         "0\xE2\x80\x8A"
         "3\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80",
         0, "ABC"},
        {" \t\r\n\xC2\xA0", 0, ""},
        // Signed pairs and numbers above 36.
        {"-1+7-9", 0, "9G1"},
        {"-1+7-9", 2, "7EZ"},
        {"-0+0", 0, "  "},
        {"37389940", 0, " AYC"},
        {"00", 0, " "},
        // Rejected pairs use up their two bytes.
        {"01ab02+-03-+04", 0, "ABCD"},
        {"01x0203", 0, "AT"},
        {"1+", 0, ""},
        {"22101", 2, "TH"},
        // Non-ASCII bytes at even and odd offsets; a byte-order mark; UTF-16.
        {"01\xC3\xA9"
         "02",
         0, "AB"},
        {"0\xC3\xA9"
         "0102",
         0, "J"},
        // A byte-order mark at the very start is ignored; anywhere else its
        // bytes pair like any others.
        {"\xEF\xBB\xBF"
         "0102",
         0, "AB"},
        {"\xEF\xBB\xBF"
         "2210 1121 0211 2102 0302 2207 2122\r\n",
         2, "THIS IS A TEST"},
        {"\xEF\xBB\xBF", 0, ""},
        {"\xEF\xBB", 0, ""},
        {"\xEF\xBB"
         "0102",
         0, "AB"},
        {"01\xEF\xBB\xBF"
         "02",
         0, "A"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "0102",
         0, "J"},
        {" \xEF\xBB\xBF"
         "0102",
         0, "J"},
        {std::string("0\0"
                     "1\0"
                     "0\0"
                     "2\0",
                     8),
         0, ""},
        {"01\xE2\x80\x8B"
         "02",
         0, "A"},  // zero-width space is not white space
        {"01\xE2\x80"
         "02",
         0, "AB"},  // a cut sequence is not white space either
        {"01\xC2"
         "02",
         0, "A"},
        {"", 0, ""},
        {"01", INT64_MIN, "G"},
        {"01", INT64_MAX, "6"},
    };
    for (const auto& c : cases) {
        expectEveryWay(c);
    }
}

TEST(Decoder, LongInputMatchesReference) {
    std::mt19937_64 random(3);
    std::string input;
    const std::string symbols = "0123456789012345678901234567890123456789 \n\r\t+-x\xC2\xA0";
    for (int i = 0; i < 200000; ++i) {
        input += symbols[random() % symbols.size()];
    }
    const std::string expected = reference::decode(input, 11);
    EXPECT_EQ(reference::decodeInPieces(input, 11), expected);
    EXPECT_EQ(reference::decodeInPieces(input, 11, {4093}), expected);
    EXPECT_EQ(reference::decodeInPieces(input, 11, {65536, 1}), expected);
    // Little room at a time, the output passed on after every call.
    const std::size_t least = vel::decodedSizeBound(8);
    for (const std::size_t room : {least, least + 1, least + 999}) {
        EXPECT_EQ(reference::decodeInPieces(input, 11, {65536, 1}, {}, room), expected) << "room " << room;
    }
}

// Decoders of every kernel in threads of their own at once, each on long
// code text with white space at random places (so that a kernel meets many
// masks of kept bytes for the first time in several threads together, where
// it shares its tables among the decoders of the process).
TEST(Decoder, ThreadsDecodeAtOnce) {
    std::mt19937_64 random(5);
    std::string input;
    const std::string white = " \n\t\r";
    while (input.size() < (std::size_t{1} << 19)) {
        input += static_cast<char>('0' + random() % 10);
        if (random() % 3 == 0) {
            input += white[random() % white.size()];
        }
    }
    const std::string expected = reference::decode(input, 4);
    for (const std::string_view kernel : vel::builtKernels()) {
        if (!vel::kernelRuns(kernel)) {
            continue;
        }
        std::vector<std::string> results(4);
        std::vector<std::thread> threads;
        threads.reserve(results.size());
        for (std::string& result : results) {
            threads.emplace_back([&, kernel] { result = reference::decodeInPieces(input, 4, {}, kernel); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (const std::string& result : results) {
            EXPECT_EQ(result, expected) << kernel;
        }
    }
}

}  // namespace

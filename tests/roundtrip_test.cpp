// Decoding the encoding with the same shift gives back the kept text in
// capital letters, for any text, shift and layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "feeding.hpp"
#include "process.hpp"
#include "reference.hpp"

namespace {

// text goes to the encoder without a line feed, and kept is built beside it, so the expected value
// never comes from the code under test.
struct Sample {
    std::string text;  // one line
    std::string kept;  // what the round trip must give back
};

// Random text from kept characters (in either case, U+0131 and U+017F
// included) and dropped ones, with white space at the ends that is trimmed.
Sample randomSample(std::mt19937_64& random, std::size_t length) {
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // The blank at the end of letters is a kept character too. Inside the body it must survive,
    // while blanks outside Q and Z are trimmed.
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    const std::vector<std::string> dropped = {"!", ",", "\t", "\xC3\xA9", "\xE2\x82\xAC", "\xFF", "\xEF\xBB\xBF"};
    Sample sample;
    sample.text = pick(2) == 0 ? " \t" : "";
    std::string body;
    for (std::size_t i = 0; i < length; ++i) {
        // Of the ten kinds, 0 to 6 give a plain kept character, 7 one of the two special letters,
        // and 8 and 9 something dropped, which adds to body alone.
        const std::size_t kind = pick(10);
        if (kind < 7) {
            const char c = letters[pick(letters.size())];
            body += c;
            sample.kept += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        } else if (kind == 7) {
            body += pick(2) == 0 ? "\xC4\xB1" : "\xC5\xBF";
            // Both letters are two bytes in UTF-8, so the last byte tells which was drawn: B1 ends
            // U+0131, kept as I, and BF ends U+017F, kept as S.
            sample.kept += body.back() == '\xB1' ? 'I' : 'S';
        } else {
            body += dropped[pick(dropped.size())];
        }
    }
    // Kept text starts and ends with a letter so that trimming leaves it whole.
    sample.text += "Q" + body + "Z" + (pick(2) == 0 ? " \r" : "");
    sample.kept = "Q" + sample.kept + "Z";
    return sample;
}

std::int64_t randomShift(std::mt19937_64& random) {
    constexpr std::int64_t extremes[] = {std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::min() + 1,
                                         std::numeric_limits<std::int64_t>::max(),
                                         std::numeric_limits<std::int64_t>::max() - 1,
                                         0,
                                         -1,
                                         37};
    // About one draw in three takes a value from the table, because a uniform 64-bit draw would
    // practically never hit the limits of the type.
    return random() % 3 == 0 ? extremes[random() % std::size(extremes)] : static_cast<std::int64_t>(random());
}

TEST(RoundTrip, CoresGiveBackTheKeptText) {
    std::mt19937_64 random(42);
    for (int round = 0; round < 2000; ++round) {
        const Sample sample = randomSample(random, random() % 60);
        const std::int64_t shift = randomShift(random);
        // The sizes run from -2 to 9, so zero and negative ones are covered as well.
        const auto groupSize = static_cast<std::int64_t>(random() % 12) - 2;
        const auto lineSize = static_cast<std::int64_t>(random() % 12) - 2;
        const std::string encoded = reference::encodeInPieces(sample.text, shift, groupSize, lineSize,
                                                              {static_cast<std::size_t>(1 + random() % 9)});
        // Encoder and decoder draw their piece sizes, 1 to 9 bytes, independently, so the cuts
        // fall in different places on the two sides.
        ASSERT_EQ(reference::decodeInPieces(encoded, shift, {static_cast<std::size_t>(1 + random() % 9)}), sample.kept)
            << ::testing::PrintToString(sample.text) << " -s " << shift << " -g " << groupSize << " -l " << lineSize;
    }
}

// Here the same property is checked through the two executables, with shift and layout passed as
// text and the encoder's output handed unchanged to the decoder.
TEST(RoundTrip, ProgramsGiveBackTheKeptText) {
    std::mt19937_64 random(4242);
    for (int round = 0; round < 60; ++round) {
        const Sample sample = randomSample(random, random() % 400);
        const std::string shift = std::to_string(randomShift(random));
        const std::string groupSize = std::to_string(static_cast<std::int64_t>(random() % 12) - 2);
        const std::string lineSize = std::to_string(static_cast<std::int64_t>(random() % 12) - 2);
        const auto encoded =
            process::run(VELPACK_PATH, {"-s", shift, "-g", groupSize, "-l", lineSize}, sample.text + "\n");
        ASSERT_EQ(encoded.status, 0);
        const auto decoded = process::run(VELUNPACK_PATH, {"-s", shift}, encoded.out);
        ASSERT_EQ(decoded.status, 0);
        // A wrong text is recorded and the rounds go on, whereas a failing exit status ends the
        // test, since its output would mean nothing.
        EXPECT_EQ(decoded.out, sample.kept + "\n")
            << ::testing::PrintToString(sample.text) << " -s " << shift << " -g " << groupSize << " -l " << lineSize;
    }
}

}  // namespace

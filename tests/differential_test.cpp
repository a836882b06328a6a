// Every kernel that this processor runs (the portable code everywhere)
// against the plain reference, over
// random inputs: every byte value at every offset of the blocks that the fast
// paths work in, input cut at every position, and every kind of layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "feeding.hpp"
#include "reference.hpp"
#include "vel/codec.hpp"

namespace {

// Every kernel of this build that runs here; those that do not run here are
// named once.
const std::vector<std::string_view>& kernels() {
    static const std::vector<std::string_view> runnable = [] {
        const auto list = [](const std::vector<std::string_view>& names) {
            std::string text;
            for (const std::string_view name : names) {
                text += ' ';
                text += name;
            }
            return names.empty() ? std::string(" none") : text;
        };
        std::cout << "Kernels checked:" << list(reference::kernels(true)) << '\n'
                  << "Kernels skipped (built, but this processor does not run them):" << list(reference::kernels(false))
                  << std::endl;
        return reference::kernels(true);
    }();
    return runnable;
}

constexpr std::int64_t minimum = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t maximum = std::numeric_limits<std::int64_t>::max();

struct Layout {
    std::int64_t groupSize;
    std::int64_t lineSize;
};

// No layout, groups, lines, and both; sizes around 64 (the vector block) and
// around a repeating pattern of 1024 bytes (the longest that the vector
// layout takes); negative sizes and the 64-bit extremes.
const std::vector<Layout> layouts = {
    {0, 0},
    {1, 0},
    {2, 0},
    {5, 0},
    {63, 0},
    {64, 0},
    {65, 0},
    {1023, 0},
    {1024, 0},
    {5000, 0},
    {0, 1},
    {0, 2},
    {0, 7},
    {0, 60},
    {0, 64},
    {0, 1023},
    {0, 1024},
    {0, 5000},
    {1, 1},
    {5, 10},
    {4, 3},
    {3, 1},
    {1, 511},
    {1, 512},
    {2, 341},
    {2, 342},
    {64, 1},
    {63, 16},
    {100, 100},
    {-1, 5},
    {5, -1},
    {-7, -7},
    {minimum, minimum},
    {maximum, maximum},
    {1, maximum},
    {maximum, 1},
    {minimum, 1},
    {1, minimum},
};

std::string describe(const std::string& input, std::int64_t shift, const Layout& layout) {
    return ::testing::PrintToString(input.size() <= 400 ? input : input.substr(0, 400) + "...") + " -s " +
           std::to_string(shift) + " -g " + std::to_string(layout.groupSize) + " -l " + std::to_string(layout.lineSize);
}

// Both paths, fed in the given pieces, give what the reference gives.
void expectEncoderAgrees(const std::string& input, std::int64_t shift, const Layout& layout,
                         const std::vector<std::size_t>& pieces = {}) {
    const std::string expected = reference::encode(input, shift, layout.groupSize, layout.lineSize);
    for (const std::string_view kernel : kernels()) {
        ASSERT_EQ(reference::encodeInPieces(input, shift, layout.groupSize, layout.lineSize, pieces, kernel), expected)
            << describe(input, shift, layout) << " kernel " << kernel << " pieces " << ::testing::PrintToString(pieces);
    }
}

void expectDecoderAgrees(const std::string& input, std::int64_t shift, const std::vector<std::size_t>& pieces = {}) {
    const std::string expected = reference::decode(input, shift);
    for (const std::string_view kernel : kernels()) {
        ASSERT_EQ(reference::decodeInPieces(input, shift, pieces, kernel), expected)
            << describe(input, shift, {}) << " kernel " << kernel << " pieces " << ::testing::PrintToString(pieces);
    }
}

std::int64_t randomShift(std::mt19937_64& generator) {
    constexpr std::int64_t extremes[] = {minimum, minimum + 1, maximum, maximum - 1, 0, -1, 37};
    return generator() % 4 == 0 ? extremes[generator() % std::size(extremes)] : static_cast<std::int64_t>(generator());
}

// Text for the encoder: mostly characters with a code, with white space of
// every kind, characters without a code and invalid bytes mixed in.
// cppcheck-suppress constParameter ; drawing a number changes the generator
std::string encoderText(std::mt19937_64& generator, std::size_t length) {
    static const std::vector<std::string> atoms = {
        "a",
        "Z",
        "q",
        "M",
        "0",
        "9",
        " ",
        " ",
        "\t",
        "\r",
        "\v",
        ".",
        "!",
        "~",
        "@",
        "[",
        "`",
        "{",
        "\x7F",
        std::string(1, '\0'),
        "\x1A",
        "\x1F",
        "\xC4\xB1",
        "\xC5\xBF",
        "\xC4",
        "\xC5",
        "\xB1",
        "\xBF",  // U+0131 and U+017F, and pieces of them
        "\xC2\xA0",
        "\xC2\x85",
        "\xE1\x9A\x80",
        "\xE2\x80\x80",
        "\xE2\x80\x8A",
        "\xE2\x80\xA8",
        "\xE2\x80\xAF",
        "\xE2\x81\x9F",
        "\xE3\x80\x80",
        "\xE2\x80",
        "\xE3\x80",
        "\xE2",
        "\xC2",  // white space, and pieces of it
        "\xC3\xA9",
        "\xEF\xBB\xBF",
        "\xF0\x9F\x98\x80",
        "\xFF",
        "\x80",
    };
    std::string text;
    while (text.size() < length) {
        const auto kind = generator() % 16;
        if (kind < 10) {
            const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
            text += letters[generator() % letters.size()];
        } else {
            text += atoms[generator() % atoms.size()];
        }
    }
    text.resize(length);
    return text;
}

// Code text for the decoder: digits in groups and lines, with signs, white
// space of every kind, letters and bytes of other characters mixed in.
std::string decoderText(std::mt19937_64& generator, std::size_t length) {
    static const std::vector<std::string> atoms = {
        " ",
        "\n",
        "\r\n",
        "\t",
        "\v",
        "\f",
        "+",
        "-",
        "x",
        "A",
        "~",
        std::string(1, '\0'),
        "\x1F",
        "\x7F",
        "\xC2\xA0",
        "\xC2\x85",
        "\xE1\x9A\x80",
        "\xE2\x80\x80",
        "\xE2\x80\xA9",
        "\xE2\x81\x9F",
        "\xE3\x80\x80",
        "\xE2\x80",
        "\xC2",
        "\xC3\xA9",
        "\xEF\xBB\xBF",
        "\xFF",
        "\x80",
    };
    std::string text;
    while (text.size() < length) {
        const auto kind = generator() % 16;
        if (kind < 12) {
            text += static_cast<char>('0' + generator() % 10);
        } else {
            text += atoms[generator() % atoms.size()];
        }
    }
    text.resize(length);
    return text;
}

// A length for a line: mostly short, sometimes beyond a block or a pass.
// cppcheck-suppress constParameter ; drawing a number changes the generator
std::size_t randomLength(std::mt19937_64& generator) {
    constexpr std::size_t most[] = {8, 40, 300, 3000, 40000};
    return generator() % most[generator() % std::size(most)];
}

// Some bytes of text replaced by any byte values.
// cppcheck-suppress constParameter ; drawing a number changes the generator
std::string withAnyBytes(std::mt19937_64& generator, std::string text) {
    for (std::size_t i = 0, n = generator() % 4 == 0 ? text.size() / 16 : 0; i < n; ++i) {
        text[generator() % text.size()] = static_cast<char>(generator() % 256);
    }
    return text;
}

// Lines one after another through one coder of every kernel, in random
// pieces and random room, mostly tight, with guard bytes around every call's
// room, the coder starting over between lines in every way (see
// feeding.hpp); then long lines, beyond the length from which kernels use
// tables of their own.
TEST(Differential, EncoderTightRoomAndStartingOver) {
    std::mt19937_64 random(410);
    const auto check = [&](const std::vector<std::string>& lines, std::int64_t shift, const Layout& layout) {
        std::vector<std::string> expected;
        expected.reserve(lines.size());
        for (const std::string& line : lines) {
            expected.push_back(reference::encode(line, shift, layout.groupSize, layout.lineSize));
        }
        const std::uint64_t seed = random();
        for (const std::string_view kernel : kernels()) {
            const std::string where = describe(lines.front(), shift, layout) + " kernel " + std::string(kernel) +
                                      " seed " + std::to_string(seed);
            try {
                EXPECT_EQ(reference::encodeTightly(lines, shift, layout.groupSize, layout.lineSize, kernel, seed),
                          expected)
                    << where;
            } catch (const std::logic_error& error) {
                ADD_FAILURE() << error.what() << ": " << where;
            }
        }
    };
    for (int round = 0; round < 60; ++round) {
        std::vector<std::string> lines;
        for (std::size_t i = 0, n = 1 + random() % 6; i < n; ++i) {
            lines.push_back(withAnyBytes(random, encoderText(random, randomLength(random))));
        }
        check(lines, randomShift(random), layouts[random() % layouts.size()]);
        if (HasFailure()) {
            return;  // every kernel's first failure is enough
        }
    }
    std::string longLine = encoderText(random, 300000);
    for (char& c : longLine) {
        c = static_cast<unsigned char>(c) >= 0x80 && random() % 8 != 0 ? 'k' : c;
    }
    check({longLine, "a  b", longLine.substr(1000)}, 7, {5, 10});
    check({longLine.substr(5), longLine}, -3, {0, 0});
}

TEST(Differential, DecoderTightRoomAndStartingOver) {
    std::mt19937_64 random(411);
    const auto check = [&](const std::vector<std::string>& inputs, std::int64_t shift) {
        std::vector<std::string> expected;
        expected.reserve(inputs.size());
        for (const std::string& input : inputs) {
            expected.push_back(reference::decode(input, shift));
        }
        const std::uint64_t seed = random();
        for (const std::string_view kernel : kernels()) {
            const std::string where = describe(inputs.front(), shift, {}) + " kernel " + std::string(kernel) +
                                      " seed " + std::to_string(seed);
            try {
                EXPECT_EQ(reference::decodeTightly(inputs, shift, kernel, seed), expected) << where;
            } catch (const std::logic_error& error) {
                ADD_FAILURE() << error.what() << ": " << where;
            }
        }
    };
    for (int round = 0; round < 60; ++round) {
        std::vector<std::string> inputs;
        for (std::size_t i = 0, n = 1 + random() % 6; i < n; ++i) {
            inputs.push_back(withAnyBytes(random, decoderText(random, randomLength(random))));
        }
        check(inputs, randomShift(random));
        if (HasFailure()) {
            return;
        }
    }
    const std::string code = reference::encode(encoderText(random, 200000), 5, 5, 10);
    check({code, "01 02", code.substr(333)}, 5);
}

TEST(Differential, EncoderEveryByteAtEveryOffset) {
    std::mt19937_64 random(401);
    for (unsigned byte = 0; byte < 256; ++byte) {
        // The offsets of two whole blocks of 64 bytes and a little more.
        for (std::size_t offset = 0; offset < 136; ++offset) {
            const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
            std::string input(200, ' ');
            for (char& c : input) {
                c = letters[random() % letters.size()];
            }
            input[offset] = static_cast<char>(byte);
            if (random() % 2 == 0 && offset + 1 < input.size()) {
                input[offset + 1] = static_cast<char>(0x80 + random() % 64);  // completes many a sequence
            }
            const Layout& layout = layouts[(std::size_t{byte} * 137 + offset) % layouts.size()];
            expectEncoderAgrees(input, randomShift(random), layout);
        }
    }
}

TEST(Differential, EncoderPiecesCutAtEveryPosition) {
    std::mt19937_64 random(402);
    for (int round = 0; round < 24; ++round) {
        const std::string input = encoderText(random, 150 + random() % 200);
        const std::int64_t shift = randomShift(random);
        const Layout& layout = layouts[random() % layouts.size()];
        for (std::size_t cut = 1; cut < input.size(); ++cut) {
            expectEncoderAgrees(input, shift, layout, {cut, input.size()});
        }
        // Three pieces: both cuts anywhere, the middle piece short.
        for (std::size_t cut = 1; cut + 3 < input.size(); cut += 7) {
            expectEncoderAgrees(input, shift, layout, {cut, static_cast<std::size_t>(1 + random() % 3), input.size()});
        }
    }
}

TEST(Differential, EncoderEveryLayout) {
    std::mt19937_64 random(403);
    for (const Layout& layout : layouts) {
        for (int round = 0; round < 6; ++round) {
            // Mostly plain ASCII, so that the vector blocks are used.
            std::string input = encoderText(random, 3000 + random() % 3000);
            for (char& c : input) {
                if (static_cast<unsigned char>(c) >= 0x80 && random() % 4 != 0) {
                    c = 'k';
                }
            }
            std::vector<std::size_t> pieces;
            for (int i = 0, n = static_cast<int>(random() % 4); i < n; ++i) {
                pieces.push_back(1 + random() % 700);
            }
            expectEncoderAgrees(input, randomShift(random), layout, pieces);
        }
        // Trailing white space of every kind, crossing a pass of the core.
        // (Built by appending: GCC 12 warns wrongly of "a" + a string made in
        // place, where it inlines it, for s390x.)
        std::string trailing = "a";
        trailing.append(20000, ' ').append("\t \xE2\x80\x80 \xC2\xA0  ");
        expectEncoderAgrees(trailing, 3, layout);
        expectEncoderAgrees(std::string(20000, ' ') + "B" + std::string(70000, ' '), 3, layout, {65536});
    }
}

TEST(Differential, EncoderLargeResult) {
    // A result beyond the size from which the output buffer is a mapping of
    // its own, read in the pieces of the program.
    std::mt19937_64 random(404);
    const std::string input = encoderText(random, 1500000);
    for (const Layout& layout : {Layout{0, 0}, Layout{5, 10}, Layout{1, 0}, Layout{7, 1}}) {
        expectEncoderAgrees(input, 11, layout, {131072});
    }
}

TEST(Differential, EncoderLongLineEveryByteAtEveryOffset) {
    // Far into a long line, where the encoder looks up two bytes at once:
    // every byte value (but the line feed, which would end the line) at every
    // offset of two words, among letters, digits and spaces.
    std::mt19937_64 random(408);
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    std::string input(400000, ' ');
    for (char& c : input) {
        c = letters[random() % letters.size()];
    }
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (std::size_t offset = 0; offset < 16 && byte != '\n'; ++offset) {
            std::string block(16, ' ');
            for (char& c : block) {
                c = letters[random() % letters.size()];
            }
            block[offset] = static_cast<char>(byte);
            input += block;
        }
    }
    input += "z";
    for (const Layout& layout : {Layout{0, 0}, Layout{5, 10}, Layout{1, 0}, Layout{0, 7}, Layout{17, 3}}) {
        expectEncoderAgrees(input, randomShift(random), layout, {131072});
        expectEncoderAgrees(input, randomShift(random), layout, {65537, 1, 7, 4093});
    }
}

TEST(Differential, DecoderEveryByteAtEveryOffset) {
    std::mt19937_64 random(405);
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (std::size_t offset = 0; offset < 136; ++offset) {
            std::string input(200, '0');
            for (char& c : input) {
                c = random() % 6 == 0 ? " \n"[random() % 2] : static_cast<char>('0' + random() % 10);
            }
            input[offset] = static_cast<char>(byte);
            if (random() % 2 == 0 && offset + 2 < input.size()) {
                input[offset + 1] = static_cast<char>(0x80 + random() % 64);
                input[offset + 2] = static_cast<char>(0x80 + random() % 64);
            }
            expectDecoderAgrees(input, randomShift(random));
        }
    }
}

TEST(Differential, DecoderLongInputEveryMaskAndByte) {
    // Far into a long input, where a kernel may keep bytes by shuffles made
    // as their masks turn up: every mask of white space over 16 bytes (white
    // space of every ASCII kind where a bit is clear, digits where it is
    // set), then every byte value at every offset of two blocks, among
    // digits and white space.
    std::mt19937_64 random(409);
    const std::string white = " \t\n\v\f\r";
    const auto digitOrWhite = [&] {
        return random() % 5 == 0 ? white[random() % white.size()] : static_cast<char>('0' + random() % 10);
    };
    std::string input(300000, '0');
    for (char& c : input) {
        c = digitOrWhite();
    }
    for (unsigned mask = 0; mask < 0x10000; ++mask) {
        for (unsigned bit = 0; bit < 16; ++bit) {
            input += (mask >> bit & 1U) != 0 ? static_cast<char>('0' + random() % 10) : white[random() % white.size()];
        }
    }
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (std::size_t offset = 0; offset < 64; ++offset) {
            std::string block(64, '0');
            for (char& c : block) {
                c = digitOrWhite();
            }
            block[offset] = static_cast<char>(byte);
            input += block;
        }
    }
    expectDecoderAgrees(input, randomShift(random));
    expectDecoderAgrees(input, randomShift(random), {131072, 65537, 1, 7, 4093});
}

TEST(Differential, DecoderPiecesCutAtEveryPosition) {
    std::mt19937_64 random(406);
    for (int round = 0; round < 24; ++round) {
        const std::string input = decoderText(random, 150 + random() % 200);
        const std::int64_t shift = randomShift(random);
        for (std::size_t cut = 1; cut < input.size(); ++cut) {
            expectDecoderAgrees(input, shift, {cut, input.size()});
        }
        for (std::size_t cut = 1; cut + 3 < input.size(); cut += 7) {
            expectDecoderAgrees(input, shift, {cut, static_cast<std::size_t>(1 + random() % 3), input.size()});
        }
    }
}

TEST(Differential, DecoderLongInputs) {
    std::mt19937_64 random(407);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::size_t> pieces;
        for (int i = 0, n = static_cast<int>(random() % 4); i < n; ++i) {
            pieces.push_back(1 + random() % 700);
        }
        expectDecoderAgrees(decoderText(random, 3000 + random() % 3000), randomShift(random), pieces);
    }
    // Code text as velpack writes it, with a result beyond the size from
    // which the output buffer is a mapping of its own.
    const std::string code = reference::encode(encoderText(random, 2500000), 5, 5, 10);
    expectDecoderAgrees(code, 5, {131072});
}

TEST(Differential, DecoderRegularLayoutBrokenAtEveryOffset) {
    // Long code text in a regular layout, which a kernel may learn and then
    // check and keep a whole period at a time, broken in one way at every
    // offset of two lines (a run of regular text after each break, so that
    // the layout is taken up again), at the layout's phase or another.
    struct Regular {
        Layout layout;
        bool crlf;         // lines ended by a carriage return and a line feed
        std::size_t span;  // the offsets broken: two lines, or some words
    };
    const Regular regulars[] = {
        {{5, 10}, false, 122},
        {{5, 10}, true, 124},
        {{1, 0}, false, 80},
        {{0, 0}, false, 80},
        {{0, 31}, true, 66},
        {{4, 3}, false, 30},
        // An odd number of digits per period: the pairs straddle its end
        // every other period.
        {{0, 63}, false, 128},
    };
    struct Break {
        const char* what;
        std::string (*apply)(std::string text, std::size_t at);
    };
    const Break breaks[] = {
        {"another white byte",
         [](std::string text, std::size_t at) {
             text[at] = text[at] == ' ' ? '\t' : ' ';
             return text;
         }},
        {"a letter",
         [](std::string text, std::size_t at) {
             text[at] = 'x';
             return text;
         }},
        {"a byte missing", [](std::string text, std::size_t at) { return text.erase(at, 1); }},
        {"a space more", [](std::string text, std::size_t at) { return text.insert(at, 1, ' '); }},
        {"a no-break space", [](std::string text, std::size_t at) { return text.insert(at, "\xC2\xA0"); }},
        {"a byte above 0x7F",
         [](std::string text, std::size_t at) {
             text[at] = '\xB7';
             return text;
         }},
    };
    std::mt19937_64 random(410);
    const auto codeOf = [&random](const Regular& regular, std::size_t letters) {
        std::string text(letters, ' ');
        for (char& c : text) {
            c = static_cast<char>('A' + random() % 26);
        }
        std::string code = reference::encode(text, 3, regular.layout.groupSize, regular.layout.lineSize);
        if (regular.crlf) {
            for (std::size_t at = code.find('\n'); at != std::string::npos; at = code.find('\n', at + 2)) {
                code.insert(at, 1, '\r');
            }
        }
        return code;
    };
    for (const Regular& regular : regulars) {
        for (const Break& broken : breaks) {
            // Long before the first break, then a regular stretch per offset.
            std::string input = codeOf(regular, 150000);
            const std::string stretch = codeOf(regular, 600);
            const std::size_t from = stretch.size() / 2;
            for (std::size_t offset = 0; offset < regular.span; ++offset) {
                input += broken.apply(stretch, from + offset);
            }
            SCOPED_TRACE(std::string(broken.what) + " -g " + std::to_string(regular.layout.groupSize) + " -l " +
                         std::to_string(regular.layout.lineSize) + (regular.crlf ? " CRLF" : ""));
            expectDecoderAgrees(input, 3);
            expectDecoderAgrees(input, 3, {262147, 4093, 65536, 1, 65536});
        }
    }
}

TEST(Differential, DecoderRegularLayoutOfEveryLength) {
    // Regular layouts whose learned period (the shortest one lengthened to
    // at least 64 bytes) spans each number of 16-byte blocks from 4 to 16,
    // so each length of period a kernel checks is checked, broken now and
    // then at another phase.
    const Layout everyLength[] = {{1, 0}, {1, 2},  {1, 1}, {1, 3},  {1, 30}, {1, 4}, {3, 36},
                                  {1, 5}, {4, 36}, {1, 6}, {5, 35}, {1, 7},  {6, 36}};
    std::mt19937_64 random(412);
    for (const Layout& layout : everyLength) {
        std::string text(60000, ' ');
        for (char& c : text) {
            c = static_cast<char>('A' + random() % 26);
        }
        std::string input = reference::encode(text, 3, layout.groupSize, layout.lineSize);
        for (std::size_t at = input.size() / 4; at < input.size(); at += input.size() / 4 + 7) {
            input.insert(at, 1, 'x');
        }
        SCOPED_TRACE("-g " + std::to_string(layout.groupSize) + " -l " + std::to_string(layout.lineSize));
        expectDecoderAgrees(input, 3);
        expectDecoderAgrees(input, 3, {65537, 1021, 30011});
    }
}

TEST(Differential, DecoderRegularLayoutFedFromBuffersReused) {
    // Long code text in a regular layout fed as the programs feed it: each
    // piece copied into one of two buffers used in turn and overwritten by
    // the next but one, so that a pass starts in another buffer than the
    // last (before or after it in memory) at any phase of the layout (piece
    // sizes prime to its periods), and what a kernel carried over from a
    // pass must not refer to its input.
    const std::vector<std::size_t> pieceSizes = {4093, 65537, 1021, 30011, 6113, 131071, 509};
    const struct {
        Layout layout;
        std::size_t letters;
    } regulars[] = {{{5, 10}, 700000}, {{1, 0}, 300000}, {{4, 3}, 300000}};
    std::mt19937_64 random(411);
    for (const auto& regular : regulars) {
        std::string text(regular.letters, ' ');
        for (char& c : text) {
            c = static_cast<char>('A' + random() % 26);
        }
        const std::string input = reference::encode(text, 3, regular.layout.groupSize, regular.layout.lineSize);
        const std::string expected = reference::decode(input, 3);
        for (const std::string_view kernel : kernels()) {
            vel::Decoder decoder(vel::DecoderSettings{3, kernel});
            std::vector<char> out(static_cast<std::size_t>(vel::decodedSizeBound(input.size())));
            std::array<std::vector<char>, 2> buffers;
            for (auto& buffer : buffers) {
                buffer.resize(*std::max_element(pieceSizes.begin(), pieceSizes.end()));
            }
            std::size_t produced = 0;
            std::size_t next = 0;
            for (std::size_t at = 0; at < input.size(); ++next) {
                const std::size_t size = std::min(pieceSizes[next % pieceSizes.size()], input.size() - at);
                std::vector<char>& buffer = buffers[next % 2];
                std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(at), size, buffer.begin());
                const vel::Progress step = decoder.feed({buffer.data(), size}, std::span<char>(out).subspan(produced));
                ASSERT_TRUE(step.done) << "kernel " << kernel;
                produced += step.produced;
                at += size;
            }
            const vel::Progress step = decoder.finish(std::span<char>(out).subspan(produced));
            ASSERT_TRUE(step.done);
            produced += step.produced;
            EXPECT_EQ(std::string_view(out.data(), produced), expected)
                << "kernel " << kernel << " -g " << regular.layout.groupSize << " -l " << regular.layout.lineSize;
        }
    }
}

}  // namespace

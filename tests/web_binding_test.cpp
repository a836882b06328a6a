// The browser page's binding (web/wasm/binding.cpp), built natively: the
// jobs as the page's worker runs them, in pieces of every size, against the
// reference coder and the programs.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "process.hpp"
#include "reference.hpp"

extern "C" {
// These declarations must be kept in step with the binding by hand: C linkage carries no parameter
// types, so the linker would not notice a difference.
int velweb_option(int field, const char* text, std::size_t length);
int velweb_symbols(const char* text, std::size_t length);
int velweb_begin(int jobMode);
// Called before each velweb_feed with the same size; the caller writes the piece to the address
// returned.
unsigned char* velweb_input(std::size_t size);
int velweb_feed(std::size_t size);
int velweb_finish();
const char* velweb_output();
std::size_t velweb_output_size();
void velweb_take_output();
int velweb_rank(int* shifts);
std::size_t velweb_reading_size();
int velweb_candidate(int shift, int head, std::size_t from, std::size_t count);
void velweb_release();
}

namespace {

// The numbers of these enums cross the C interface as plain integers, so they must match the
// binding's. Those of Field also pick the flag in the test of refused values.
enum Field { shift = 0, group = 1, line = 2 };
enum Mode { encode = 0, decode = 1, crack = 2 };
enum Refusal { taken = 0, notANumber = 1, tooLarge = 2, tooSmall = 3 };

Refusal option(Field field, std::string_view text) {
    return static_cast<Refusal>(velweb_option(field, text.data(), text.size()));
}

// The bytes are copied before velweb_take_output is called, because the pointer and size describe
// output that has not been taken yet.
std::string takeOutput() {
    std::string out(velweb_output(), velweb_output_size());
    velweb_take_output();
    return out;
}

// A job over text fed in pieces of pieceSize bytes, as the page's worker
// feeds it.
std::string job(Mode mode, std::string_view text, std::size_t pieceSize) {
    // The checks here are EXPECT, as ASSERT needs a function that returns nothing. An empty text
    // goes from begin straight to finish without a feed, and pieceSize must not be 0, or the loop
    // would never advance.
    EXPECT_EQ(velweb_begin(mode), 0);
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += pieceSize) {
        const std::string_view piece = text.substr(at, pieceSize);
        std::memcpy(velweb_input(piece.size()), piece.data(), piece.size());
        EXPECT_EQ(velweb_feed(piece.size()), 0);
        out += takeOutput();
    }
    EXPECT_EQ(velweb_finish(), 0);
    out += takeOutput();
    return out;
}

// An empty text stands for the flag's default. A failed ASSERT leaves only this function, and the
// calling test goes on.
void setOptions(std::string_view shiftText, std::string_view groupText, std::string_view lineText) {
    ASSERT_EQ(option(shift, shiftText), taken);
    ASSERT_EQ(option(group, groupText), taken);
    ASSERT_EQ(option(line, lineText), taken);
}

// With pieces of one byte, the byte-order mark and the no-break space are both cut inside their
// sequences, so the binding has to carry partial characters from one feed to the next.
TEST(WebBinding, EncodesEachLineAsAFreshEncoderWouldInPiecesOfAnySize) {
    // The second line after "ab" is where a coder that is not started over
    // carries its state across.
    const std::string text = "ab\n  cd\n\n\xEF\xBB\xBF  EF \xC2\xA0\nlast line without a line feed";
    setOptions("-3", "3", "2");
    std::string expected;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        // Each line brings its own line feed; this one adds the empty line between two. start is 0
        // only for the first line.
        if (start != 0) {
            expected += '\n';
        }
        // On the last line end is npos, and substr cuts the oversized count down to what is left.
        expected += reference::encode(std::string_view(text).substr(start, end - start), -3, 3, 2) + '\n';
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    for (std::size_t pieceSize = 1; pieceSize <= text.size(); ++pieceSize) {
        EXPECT_EQ(job(encode, text, pieceSize), expected) << "pieces of " << pieceSize;
    }
    velweb_release();
}

TEST(WebBinding, EncodesWithVelpacksBytesAndLineFeeds) {
    // Each line as velpack prints it, an empty line between two; a line feed
    // at the very end ends the last line and begins no other.
    struct Case {
        std::string_view text;
        std::vector<std::string_view> lines;
    };
    const std::array cases = {
        Case{"", {""}},
        Case{"one line", {"one line"}},
        Case{"one line\n", {"one line"}},
        Case{"two\nlines\n", {"two", "lines"}},
        Case{"an empty line\n\nin the middle", {"an empty line", "", "in the middle"}},
        Case{"\n", {""}},
        Case{"\n\n", {"", ""}},
    };
    setOptions("5", "4", "2");
    for (const Case& each : cases) {
        std::string expected;
        for (const std::string_view line : each.lines) {
            const process::Result velpack =
                process::run(VELPACK_PATH, {"-s", "5", "-g", "4", "-l", "2"}, std::string(line));
            ASSERT_EQ(velpack.status, 0);
            // velpack ends even an empty line with a line feed, so expected is empty only before
            // the first line.
            if (!expected.empty()) {
                expected += '\n';
            }
            expected += velpack.out;
        }
        // 64 is longer than any text here, so it feeds the whole text at once.
        for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
            EXPECT_EQ(job(encode, each.text, pieceSize), expected)
                << '"' << each.text << "\" in pieces of " << pieceSize;
        }
    }
}

TEST(WebBinding, DecodesTheWholeText) {
    // The spaces and line feeds cut through pairs. After the digits come two signed pairs, +1 and
    // -2, which shift 2 turns into 9 and 6, and a single 9 that has no partner and is dropped.
    const std::string text =
        "\xEF\xBB\xBF"
        "22101 12102\n11210 20302 22072 122\r\n+1-2 9";
    setOptions("2", "", "");
    for (const std::size_t pieceSize : {1, 2, 3, 7, 64}) {
        EXPECT_EQ(job(decode, text, pieceSize), reference::decode(text, 2) + '\n') << "pieces of " << pieceSize;
    }
    const process::Result velunpack = process::run(VELUNPACK_PATH, {"-s", "2"}, text);
    ASSERT_EQ(velunpack.status, 0);
    EXPECT_EQ(job(decode, text, 5), velunpack.out);
    EXPECT_EQ(job(decode, "", 1), "\n");
}

// Decode reads each block between empty lines (or lines of spaces, tabs
// and carriage returns) as velunpack reads its input, and writes a line for
// each: the same in pieces of any size, a pair cut by a line feed within a
// block included.
TEST(WebBinding, DecodesEachBlockAsVelunpackReadsItInPiecesOfAnySize) {
    // In the first case "2\n102" still reads as the pairs 21 and 02, and a line of space, tab and
    // carriage return separates blocks. In the second, two line feeds in front make one empty
    // block, not two, and the empty lines at the end make one more.
    const struct {
        std::string text;
        std::vector<std::string> blocks;
    } cases[] = {
        {"2210 1121\n0211 2\n102\n\n0302\r\n \t\r\n2207 2122\n", {"2210 1121\n0211 2\n102", "0302\r", "2207 2122\n"}},
        {"\n\n2210\n\n\n", {"", "2210", ""}},
        {"01 02 03", {"01 02 03"}},
    };
    setOptions("2", "", "");
    for (const auto& c : cases) {
        std::string expected;
        for (const std::string& block : c.blocks) {
            const process::Result velunpack = process::run(VELUNPACK_PATH, {"-s", "2"}, block);
            ASSERT_EQ(velunpack.status, 0);
            expected += velunpack.out;
        }
        for (std::size_t pieceSize = 1; pieceSize <= c.text.size(); ++pieceSize) {
            EXPECT_EQ(job(decode, c.text, pieceSize), expected)
                << ::testing::PrintToString(c.text) << " in pieces of " << pieceSize;
        }
    }
}

TEST(WebBinding, FieldsTakeWhatTheFlagsTakeAndKeepTheLastGoodValue) {
    struct Case {
        Field field;
        std::string_view text;
        Refusal refusal;
    };
    // The decimal values lie one step outside the signed 64-bit range, while
    // -0x8000_0000_0000_0000 is its lowest value and is taken. Single underscores may separate
    // digits, double ones may not.
    const std::array cases = {
        Case{shift, "x", notANumber},
        Case{shift, "9223372036854775808", tooLarge},
        Case{shift, "-9223372036854775809", tooSmall},
        Case{shift, " 2", notANumber},
        Case{group, "1__0", notANumber},
        Case{group, "0x1_0000_0000_0000_0000", tooLarge},
        Case{line, "-", notANumber},
        Case{line, "-0b1", taken},
        Case{shift, "-0x8000_0000_0000_0000", taken},
        Case{group, "0b1_0", taken},
        Case{line, "+0o7", taken},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(option(each.field, each.text), each.refusal) << each.text;
        // The programs agree on which values they refuse.
        const char* flag = std::array{"-s", "-g", "-l"}.at(static_cast<std::size_t>(each.field));
        const process::Result velpack = process::run(VELPACK_PATH, {flag, std::string(each.text)}, "");
        // velpack runs on empty input, so its status depends on the flag alone: 2 for a refused
        // value.
        EXPECT_EQ(velpack.status, each.refusal == taken ? 0 : 2) << each.text;
    }
    // The table leaves the lowest possible shift, groups of 2 and lines of 7 behind, so known
    // values are set before the check that a refusal changes nothing.
    setOptions("1", "2", "0");
    EXPECT_EQ(option(shift, "two"), notANumber);
    EXPECT_EQ(job(encode, "a", 1), "02\n");  // the shift is still 1
    EXPECT_EQ(option(shift, ""), taken);     // left empty: the flag's default
    EXPECT_EQ(job(encode, "a", 1), "01\n");
}

TEST(WebBinding, SymbolsTellKeptCharactersFromDropped) {
    struct Case {
        std::string_view text;
        int symbols;
    };
    // Spaces count between other symbols but not at the ends. Some literals are split because a
    // hex escape would otherwise take the following A as one more digit.
    const std::array cases = {
        Case{"AxA", 3},
        Case{"A A", 3},
        Case{"A,A", 2},
        Case{"A\xC3\xA9"
             "A",
             2},  // é
        Case{"A\xC4\xB1"
             "A",
             3},  // dotless i, read as I
        Case{"  a  ", 1},
        Case{"", 0},
        Case{"A\xFF"
             "A",
             2},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(velweb_symbols(each.text.data(), each.text.size()), each.symbols) << each.text;
    }
}

TEST(WebBinding, CrackListsWhatVelcrackListsAndReadsAsVelunpack) {
    const std::string code = "24212 82831 16023 13428 20\n";
    // A crack job writes nothing while it is fed; its results are asked for afterwards, first the
    // ranking and then the candidates.
    EXPECT_EQ(job(crack, code, 5), "");
    // One place for each of the 37 shifts. velweb_rank gets only the address, so the array must be
    // large enough.
    std::array<int, 37> shifts{};
    ASSERT_EQ(velweb_rank(shifts.data()), 0);
    // Each line in pieces of 4 symbols.
    const auto candidate = [](int shiftValue, int head) {
        // The test for 0 makes the first call happen even for an empty reading. The code has 11
        // pairs, so the calls start at 0, 4 and 8, the last asking for more than is left.
        for (std::size_t from = 0; from == 0 || from < velweb_reading_size(); from += 4) {
            EXPECT_EQ(velweb_candidate(shiftValue, head, from, 4), 0);
        }
    };
    // The lines are asked for in ranked order and pile up in the output, which is compared as a
    // whole with velcrack's list.
    for (const int each : shifts) {
        candidate(each, 1);
    }
    const process::Result velcrack = process::run(VELCRACK_PATH, {"-n", "0"}, code);
    ASSERT_EQ(velcrack.status, 0);
    EXPECT_EQ(takeOutput(), velcrack.out);

    // Without the head a candidate is the bare reading, taken and compared one shift at a time:
    // the two ranked first and both ends of the range.
    for (const int each : {shifts[0], shifts[1], 0, 36}) {
        candidate(each, 0);
        const process::Result velunpack = process::run(VELUNPACK_PATH, {"-s", std::to_string(each)}, code);
        ASSERT_EQ(velunpack.status, 0);
        EXPECT_EQ(takeOutput(), velunpack.out) << "shift " << each;
    }
}

}  // namespace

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
int velweb_option(int field, const char* text, std::size_t length);
const char* velweb_message();
int velweb_begin(int jobMode);
unsigned char* velweb_input(std::size_t size);
int velweb_feed(std::size_t size);
int velweb_finish();
const char* velweb_output();
std::size_t velweb_output_size();
void velweb_take_output();
int velweb_rank(int* shifts);
std::size_t velweb_reading_size();
int velweb_candidate(int index, int shift, std::size_t from, std::size_t count);
void velweb_release();
}

namespace {

enum Field { shift = 0, group = 1, line = 2 };
enum Mode { encode = 0, decode = 1, crack = 2 };

// The message of a refused value, or "" when the value is taken.
std::string option(Field field, std::string_view text) {
    return velweb_option(field, text.data(), text.size()) == 0 ? std::string() : std::string(velweb_message());
}

std::string takeOutput() {
    std::string out(velweb_output(), velweb_output_size());
    velweb_take_output();
    return out;
}

// A job over text fed in pieces of pieceSize bytes, as the page's worker
// feeds it.
std::string job(Mode mode, std::string_view text, std::size_t pieceSize) {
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

void setOptions(std::string_view shiftText, std::string_view groupText, std::string_view lineText) {
    ASSERT_EQ(option(shift, shiftText), "");
    ASSERT_EQ(option(group, groupText), "");
    ASSERT_EQ(option(line, lineText), "");
}

TEST(WebBinding, EncodesEachLineAsAFreshEncoderWouldInPiecesOfAnySize) {
    // The second line after "ab" is where a coder that is not started over
    // carries its state across.
    const std::string text = "ab\n  cd\n\n\xEF\xBB\xBF  EF \xC2\xA0\nlast line without a line feed";
    setOptions("-3", "3", "2");
    std::string expected;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        expected += reference::encode(std::string_view(text).substr(start, end - start), -3, 3, 2);
        if (end == std::string::npos) {
            break;
        }
        expected += '\n';
        start = end + 1;
    }
    for (std::size_t pieceSize = 1; pieceSize <= text.size(); ++pieceSize) {
        EXPECT_EQ(job(encode, text, pieceSize), expected) << "pieces of " << pieceSize;
    }
    velweb_release();
}

TEST(WebBinding, DecodesTheWholeText) {
    const std::string text =
        "\xEF\xBB\xBF"
        "22101 12102\n11210 20302 22072 122\r\n+1-2 9";
    setOptions("2", "", "");
    for (const std::size_t pieceSize : {1, 2, 3, 7, 64}) {
        EXPECT_EQ(job(decode, text, pieceSize), reference::decode(text, 2)) << "pieces of " << pieceSize;
    }
}

TEST(WebBinding, FieldsTakeWhatTheFlagsTakeAndKeepTheLastGoodValue) {
    struct Case {
        Field field;
        std::string_view text;
        std::string_view message;
    };
    const std::array cases = {
        Case{shift, "x", R"(invalid value "x" for flag -s: parse error)"},
        Case{shift, "9223372036854775808", R"(invalid value "9223372036854775808" for flag -s: value out of range)"},
        Case{group, "1__0", R"(invalid value "1__0" for flag -g: parse error)"},
        Case{line, "-", R"(invalid value "-" for flag -l: parse error)"},
        Case{shift, "-0x8000_0000_0000_0000", ""},
        Case{group, "0b1_0", ""},
        Case{line, "+0o7", ""},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(option(each.field, each.text), each.message) << each.text;
    }
    setOptions("1", "2", "0");
    EXPECT_NE(option(shift, "two"), "");
    EXPECT_EQ(job(encode, "a", 1), "02");  // the shift is still 1
    EXPECT_EQ(option(shift, ""), "");      // left empty: the flag's default
    EXPECT_EQ(job(encode, "a", 1), "01");
}

TEST(WebBinding, CrackListsWhatVelcrackLists) {
    const std::string code = "24212 82831 16023 13428 20\n";
    EXPECT_EQ(job(crack, code, 5), "");
    std::array<int, 37> shifts{};
    ASSERT_EQ(velweb_rank(shifts.data()), 0);
    for (int index = 0; index < 37; ++index) {
        // Each reading in pieces of 4 symbols.
        for (std::size_t from = 0; from == 0 || from < velweb_reading_size(); from += 4) {
            ASSERT_EQ(velweb_candidate(index, shifts.at(static_cast<std::size_t>(index)), from, 4), 0);
        }
    }
    const process::Result velcrack = process::run(VELCRACK_PATH, {"-n", "0"}, code);
    ASSERT_EQ(velcrack.status, 0);
    EXPECT_EQ(takeOutput() + '\n', velcrack.out);
}

}  // namespace

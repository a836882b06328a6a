/*
 * Pins down how arbitrary bytes are turned into quoted text, which code points count as printable,
 * and how strictly UTF-8 is decoded. The quoting cases pair an input with its exact expected
 * output. The printable check walks every code point and compares it with flags rebuilt from an
 * installed Unicode data file. The decoder cases sit on the edges of each sequence length, where
 * an off-by-one in a range would show.
 */
#include "cli/quote.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/printable.hpp"

namespace {

TEST(Quote, Table) {
    const struct {
        // A std::string rather than a char pointer, so that the case with an embedded NUL can pass
        // its length of 4.
        std::string text;
        std::string quoted;
    } cases[] = {
        {"", R"("")"},
        {"08", R"("08")"},
        {"a b", R"("a b")"},
        {"\"\\", R"("\"\\")"},
        {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
        {std::string("\0\x01\x1b\x7f", 4), R"("\x00\x01\x1b\x7f")"},
        {"é€ß", "\"é€ß\""},                            // letters and symbols stay
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // U+1F600, a symbol
        {"\xC2\x85", R"("\u0085")"},                   // a control above U+007F
        {"\xC2\xA0", R"("\u00a0")"},                   // no-break space
        {"\xE3\x80\x80", R"("\u3000")"},               // ideographic space
        {"\xEF\xBB\xBF", R"("\ufeff")"},               // format character
        {"\xEE\x80\x80", R"("\ue000")"},               // private use
        {"\xF3\xA0\x80\x81", R"("\U000e0001")"},       // format character above U+FFFF
        {"\xF4\x8F\xBF\xBF", R"("\U0010ffff")"},       // unassigned
        {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},          // U+FFFD itself is a symbol
        // Invalid UTF-8: each byte on its own.
        {"\xff", R"("\xff")"},
        {"\x80", R"("\x80")"},
        {"\xC3", R"("\xc3")"},
        {"\xC3(", R"("\xc3(")"},
        {"\xE2\x82", R"("\xe2\x82")"},
        {"\xC0\xAF", R"("\xc0\xaf")"},                  // overlong
        {"\xED\xA0\x80", R"("\xed\xa0\x80")"},          // surrogate
        {"\xF4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // above U+10FFFF
        {"a\xffz", R"("a\xffz")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::quote(c.text), c.quoted);
    }
}

// The generated table must match the Unicode data it was made from.
TEST(PrintableTable, MatchesUnicodeData) {
    std::ifstream data(UNICODE_DATA_PATH);
    if (!data) {
        GTEST_SKIP() << UNICODE_DATA_PATH << " is not installed (Debian package unicode-data)";
    }
    // One flag for each code point up to U+10FFFF. Values the data file does not list stay false,
    // so unassigned ones are expected to be unprintable.
    std::vector<bool> printable(0x110000, false);
    std::string line;
    char32_t rangeStart = 0;
    bool inRange = false;
    while (std::getline(data, line)) {
        std::istringstream fields(line);
        std::string code;
        std::string name;
        std::string category;
        std::getline(fields, code, ';');
        std::getline(fields, name, ';');
        std::getline(fields, category, ';');
        const auto value = static_cast<char32_t>(std::stoul(code, nullptr, 16));
        // Large blocks are listed only by their two ends. The First line just stores its value,
        // and the next line closes the range: 3400 then 4DBF marks everything between them, both
        // included.
        if (name.ends_with(", First>")) {
            rangeStart = value;
            inRange = true;
            continue;
        }
        // An ordinary line is a range of one value.
        const char32_t first = inRange ? rangeStart : value;
        inRange = false;
        // The first letter of the category decides: letters, marks, numbers, punctuation and
        // symbols print, while separators (Z) and control, format and private use characters (C)
        // do not.
        if (std::string("LMNPS").find(category.front()) != std::string::npos) {
            for (char32_t c = first; c <= value; ++c) {
                printable[c] = true;
            }
        }
    }
    // Space is a separator, so the loop left it false. It is the one exception; U+00A0 stays
    // unprintable.
    printable[' '] = true;
    for (char32_t c = 0; c < 0x110000; ++c) {
        // ASSERT stops at the first mismatch instead of reporting up to a million. The cast makes
        // the code point stream as a hex number.
        ASSERT_EQ(cli::isPrintable(c), printable[c]) << "U+" << std::hex << static_cast<std::uint32_t>(c);
    }
    // Spot checks of 15.0 additions.
    EXPECT_TRUE(cli::isPrintable(0x1F6DC));  // WIRELESS, new in 15.0
    EXPECT_TRUE(cli::isPrintable(0x31350));  // CJK Extension H, new in 15.0
}

TEST(Utf8, DecodesEveryValidLengthAndRejectsTheRest) {
    char32_t c = 0;
    EXPECT_EQ(cli::decodeUtf8("A", c), 1U);
    EXPECT_EQ(c, U'A');
    // The lowest values that need two, three and four bytes, followed by the highest code point.
    EXPECT_EQ(cli::decodeUtf8("\xC2\x80", c), 2U);
    EXPECT_EQ(c, 0x80U);
    EXPECT_EQ(cli::decodeUtf8("\xE0\xA0\x80", c), 3U);
    EXPECT_EQ(c, 0x800U);
    EXPECT_EQ(cli::decodeUtf8("\xF0\x90\x80\x80", c), 4U);
    EXPECT_EQ(c, 0x10000U);
    EXPECT_EQ(cli::decodeUtf8("\xF4\x8F\xBF\xBF", c), 4U);
    EXPECT_EQ(c, 0x10FFFFU);
    // Stray continuation bytes, overlong forms, a surrogate, values that are too large, and
    // cut-off sequences. For example, E0 9F BF would spell 0x7FF in three bytes although two are
    // enough.
    for (const char* bad : {"\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xBF\xBF", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",
                            "\xF5\x80\x80\x80", "\xFF", "\xC3", "\xE2\x82", "\xC3\xC3"}) {
        EXPECT_EQ(cli::decodeUtf8(bad, c), 0U) << bad;
    }
}

}  // namespace

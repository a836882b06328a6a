/*
 * Checks the usage text of the three programs against the expected screens, and then two
 * properties on their own: how the program's name is inserted and how the options are listed. The
 * options are only registered and printed; no command line is parsed.
 */
#include "cli/usage.hpp"

#include <gtest/gtest.h>

#include "crack/scorer.hpp"
#include "expected.hpp"
#include "programs/options.hpp"

namespace {

// Each program's screen, byte for byte, as tests/expected/ keeps it.
TEST(Usage, EachProgramsScreenByteForByte) {
    programs::EncoderOptions encoder;
    programs::DecoderOptions decoder;
    programs::CrackerOptions cracker;
    const struct {
        const char* program;
        cli::OptionSet options;
        const cli::ProgramText& text;
    } cases[] = {
        {"velpack", programs::registerEncoderOptions(encoder), programs::encoderText},
        {"velunpack", programs::registerDecoderOptions(decoder), programs::decoderText},
        {"velcrack", programs::registerCrackerOptions(cracker, crack::languageCodes), programs::crackerText},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::usageText(c.program, c.options, c.text), expected::usage(c.program, c.program)) << c.program;
    }
}

// The name holds %s and %d, which would be changed if it were ever used as a format string. Both
// the first line and an example further down must show it untouched.
TEST(Usage, ProgramNameIsInsertedLiterally) {
    programs::DecoderOptions values;
    const std::string text =
        cli::usageText("./bin/%s %d", programs::registerDecoderOptions(values), programs::decoderText);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Usage: ./bin/%s %d [options] <<< \"String\"");
    EXPECT_NE(text.find("  ./bin/%s %d -s 16 < file.txt\n"), std::string::npos);
}

// Given as b, B, a, the options come out as B, a, b, since capitals sort before small letters.
// Only -7 is shown as a default, and the second line of a description gets the same indent.
TEST(Usage, ListingSortsByNameAndShowsNonZeroDefaultsAndContinuesLines) {
    std::int64_t a = 0;
    std::int64_t b = 0;
    std::int64_t c = 0;
    const cli::OptionSet options = {
        {"b", "second", &b, 0},
        {"B", "capital sorts first", &c, -7},
        {"a", "two\nlines", &a, 0},
    };
    EXPECT_EQ(cli::optionListing(options),
              "  -B int\n    \tcapital sorts first (default -7)\n"
              "  -a int\n    \ttwo\n    \tlines\n"
              "  -b int\n    \tsecond\n");
}

}  // namespace

/*
 * Runs command lines through the parser with the option sets of the encoder, decoder and cracker,
 * and checks the outcome, the exact message and the values stored. Registering ties each option to
 * a field of a values struct, and parsing then writes into that struct, so a test registers first,
 * parses next and reads the struct last. Most tests are tables of cases, each parsed into fresh
 * values so that nothing carries over. The last test checks the listing of options and parses
 * nothing.
 */
#include "cli/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/options.hpp"

namespace {

using cli::ParseOutcome;

// Holds the parser's verdict together with the values it wrote, since a case has to check both.
struct Parsed {
    cli::ParseResult result;
    programs::EncoderOptions values;
};

// The options refer to the values inside the local result, so they are used only before it is
// returned. The arguments start after the program name.
Parsed parseEncoder(const std::vector<const char*>& arguments) {
    Parsed parsed;
    const cli::OptionSet options = programs::registerEncoderOptions(parsed.values);
    parsed.result = cli::parseArguments(options, arguments);
    return parsed;
}

struct AcceptedCase {
    std::vector<const char*> arguments;
    std::int64_t shift, groupSize, lineSize;
    // Despite its name, this is the number of arguments consumed, which is also the index of the
    // first one left over: "-s 1 x -s 2" gives 2, the position of "x".
    std::size_t leftOver;
};

TEST(ParseArguments, AcceptedCommandLines) {
    // A later option overrides an earlier one, and an argument after an option is its value even
    // if it starts with a minus sign. Only the first "--" is consumed, so "-s 1 -- -- -s 2" gives
    // 3. INT64_MIN stands in the table because 9223372036854775808 without its sign does not fit
    // in 64 signed bits.
    const AcceptedCase cases[] = {
        {{}, 0, 0, 0, 0},
        {{"-s", "2", "-g", "4"}, 2, 4, 0, 4},
        {{"-s=2"}, 2, 0, 0, 1},
        {{"--s", "2"}, 2, 0, 0, 2},
        {{"--s=2"}, 2, 0, 0, 1},
        {{"-s", "2", "-s", "3"}, 3, 0, 0, 4},
        {{"-s", "-3"}, -3, 0, 0, 2},
        {{"-g", "-4", "-l=-0x10"}, 0, -4, -16, 3},
        {{"-s", "9223372036854775807"}, 9223372036854775807, 0, 0, 2},
        {{"-s=-9223372036854775808"}, INT64_MIN, 0, 0, 1},
        // Parsing stops at a plain word, a lone "-", an empty argument and after "--".
        {{"word", "-s", "2"}, 0, 0, 0, 0},
        {{"--", "-s", "2"}, 0, 0, 0, 1},
        {{"-", "-s", "2"}, 0, 0, 0, 0},
        {{"", "-s", "2"}, 0, 0, 0, 0},
        {{"-s", "1", "x", "-s", "2"}, 1, 0, 0, 2},
        {{"-s", "1", "--", "--", "-s", "2"}, 1, 0, 0, 3},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parseEncoder(c.arguments);
        const std::string where = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.result.outcome, ParseOutcome::proceed) << where;
        EXPECT_EQ(parsed.result.message, "") << where;
        EXPECT_EQ(parsed.values.shift, c.shift) << where;
        EXPECT_EQ(parsed.values.groupSize, c.groupSize) << where;
        EXPECT_EQ(parsed.values.lineSize, c.lineSize) << where;
        EXPECT_EQ(parsed.result.leftOver, c.leftOver) << where;
    }
}

TEST(ParseArguments, HelpRequests) {
    // Parsing stops at the help request, so an unknown option or a bad number after it goes
    // unnoticed, and a value given to it with "=" is ignored. An error before it wins instead, as
    // "-x -h" shows in ErrorMessages.
    const std::vector<std::vector<const char*>> cases = {
        {"-h"},       {"-help"},         {"--h"},      {"--help"},         {"-h=1"},
        {"--help=x"}, {"-s", "2", "-h"}, {"-h", "-x"}, {"-h", "-s", "08"},
    };
    for (const auto& arguments : cases) {
        EXPECT_EQ(parseEncoder(arguments).result.outcome, ParseOutcome::help) << ::testing::PrintToString(arguments);
    }
}

struct ErrorCase {
    std::vector<const char*> arguments;
    const char* message;
};

TEST(ParseArguments, ErrorMessages) {
    // Messages about a known or unknown option name it with a single dash and without its value,
    // so "--x=1=2" is reported as -x, while a syntax error repeats the whole argument. An option
    // takes the next argument as its value whatever it looks like: in "-s -g" the value is "-g".
    // Numbers just past either end of the 64-bit range are out of range, not parse errors.
    const ErrorCase cases[] = {
        {{"-s", "08"}, R"(invalid value "08" for flag -s: parse error)"},
        {{"-s="}, R"(invalid value "" for flag -s: parse error)"},
        {{"-s", "-g"}, R"(invalid value "-g" for flag -s: parse error)"},
        {{"-s", "0x"}, R"(invalid value "0x" for flag -s: parse error)"},
        {{"-g", " 4"}, R"(invalid value " 4" for flag -g: parse error)"},
        {{"-l", "9223372036854775808"}, R"(invalid value "9223372036854775808" for flag -l: value out of range)"},
        {{"-s", "-9223372036854775809"}, R"(invalid value "-9223372036854775809" for flag -s: value out of range)"},
        {{"-s=\t\xff\"x"}, R"(invalid value "\t\xff\"x" for flag -s: parse error)"},
        {{"-s", "\xF0\x9F\x98\x80\xE2\x80\x8B"}, "invalid value \"\xF0\x9F\x98\x80\\u200b\" for flag -s: parse error"},
        {{"-s"}, "flag needs an argument: -s"},
        {{"-g", "1", "--l"}, "flag needs an argument: -l"},
        {{"-S", "2"}, "flag provided but not defined: -S"},
        {{"-s5"}, "flag provided but not defined: -s5"},
        {{"-x=1"}, "flag provided but not defined: -x"},
        {{"--x=1=2"}, "flag provided but not defined: -x"},
        {{"-x", "-h"}, "flag provided but not defined: -x"},
        {{"-\xff"}, "flag provided but not defined: -\xff"},
        {{"---s", "2"}, "bad flag syntax: ---s"},
        {{"-=2"}, "bad flag syntax: -=2"},
        {{"--=2"}, "bad flag syntax: --=2"},
        {{"-s", "1", "---"}, "bad flag syntax: ---"},
        // The first error ends parsing.
        {{"-s", "x", "-q"}, R"(invalid value "x" for flag -s: parse error)"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parseEncoder(c.arguments);
        EXPECT_EQ(parsed.result.outcome, ParseOutcome::error) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.result.message, c.message);
    }
}

// The encoder's -g must be unknown here, not silently accepted. The shift is checked before the
// second parse, which uses the same options and values.
TEST(ParseArguments, DecoderKnowsOnlyTheShift) {
    programs::DecoderOptions values;
    const cli::OptionSet options = programs::registerDecoderOptions(values);
    const std::vector<const char*> shift = {"-s", "16"};
    EXPECT_EQ(cli::parseArguments(options, shift).outcome, ParseOutcome::proceed);
    EXPECT_EQ(values.shift, 16);
    const std::vector<const char*> group = {"-g", "4"};
    const auto result = cli::parseArguments(options, group);
    EXPECT_EQ(result.outcome, ParseOutcome::error);
    EXPECT_EQ(result.message, "flag provided but not defined: -g");
}

}  // namespace

namespace {

// A string option takes one of its choices, in every form an integer
// option takes; anything else is an error that lists them.
TEST(ParseArguments, StringOptionTakesOneOfItsChoices) {
    // Static storage keeps the codes alive for any view of them that the options hold.
    static constexpr std::string_view codes[] = {"en", "de", "auto"};
    struct Case {
        std::vector<const char*> arguments;
        ParseOutcome outcome;
        // A refused value leaves the default "en" in place. So does an earlier error: with "-n x
        // -lang de" parsing ends at "x" and never reaches -lang.
        const char* language;  // after parsing
        const char* message;
    };
    // The choice must match exactly, so "DE" and "de " with a trailing space are both refused.
    const Case cases[] = {
        {{}, ParseOutcome::proceed, "en", ""},
        {{"-lang", "de"}, ParseOutcome::proceed, "de", ""},
        {{"--lang=auto", "-n", "1"}, ParseOutcome::proceed, "auto", ""},
        {{"-lang", "de", "-lang=en"}, ParseOutcome::proceed, "en", ""},
        {{"-lang", "DE"}, ParseOutcome::error, "en", R"(invalid value "DE" for flag -lang: not one of en, de, auto)"},
        {{"-lang="}, ParseOutcome::error, "en", R"(invalid value "" for flag -lang: not one of en, de, auto)"},
        {{"-lang", "de ", "-n", "1"},
         ParseOutcome::error,
         "en",
         R"(invalid value "de " for flag -lang: not one of en, de, auto)"},
        {{"-lang"}, ParseOutcome::error, "en", "flag needs an argument: -lang"},
        {{"-n", "x", "-lang", "de"}, ParseOutcome::error, "en", R"(invalid value "x" for flag -n: parse error)"},
    };
    for (const auto& c : cases) {
        programs::CrackerOptions values;
        const cli::OptionSet options = programs::registerCrackerOptions(values, codes);
        const auto result = cli::parseArguments(options, c.arguments);
        const std::string where = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(result.outcome, c.outcome) << where;
        EXPECT_EQ(result.message, c.message) << where;
        EXPECT_EQ(values.language, c.language) << where;
    }
}

TEST(OptionListing, StringOptionShowsItsKindAndDefault) {
    static constexpr std::string_view codes[] = {"en", "de"};
    std::string language = "en";
    std::int64_t count = 0;
    // An option has either an integer target or a string target; the string option passes nullptr
    // in the integer's place and adds its choices and default. The listing is in order of name,
    // not of registration, so "lang" comes before "n", and the count of 0 is shown without a
    // default.
    const cli::OptionSet options = {{"n", "Count", &count}, {"lang", "Language", nullptr, 0, &language, codes, "en"}};
    EXPECT_EQ(cli::optionListing(options), "  -lang string\n    \tLanguage (default \"en\")\n  -n int\n    \tCount\n");
}

}  // namespace

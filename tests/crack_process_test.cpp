// velcrack as a user runs it: the ranking and its lines, the number of
// candidates, the usage screen, option errors and failures.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"

namespace {

using process::Input;
using process::Output;

const std::string velpack = VELPACK_PATH;
const std::string velunpack = VELUNPACK_PATH;
// velpack makes the codes, velunpack gives the reference readings and velcrack is the program
// under test. This path is also part of the expected text below, as the usage screen and the error
// messages begin with it or quote it.
const std::string velcrack = VELCRACK_PATH;

// Splits at newlines and drops them. A last line without its newline comes out the same as one
// with it, so a caller that cares must look at the raw output as well.
std::vector<std::string> linesOf(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Every line is a shift, a tab and the text that velunpack prints with
// that shift; no shift appears twice.
void expectVelunpackLines(const std::string& out, const std::string& input, std::size_t count) {
    const auto lines = linesOf(out);
    // Must stop the check on a mismatch: callers pass a count of at least 1, so once it holds the
    // output is not empty and back() below is defined.
    ASSERT_EQ(lines.size(), count) << out;
    ASSERT_EQ(out.back(), '\n');
    std::set<std::string> shifts;
    for (const auto& line : lines) {
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string shift = line.substr(0, tab);
        EXPECT_TRUE(shifts.insert(shift).second) << shift;
        // The reading is compared with a real run of velunpack rather than a stored text. linesOf
        // removed the newline that velunpack prints at the end, so it is put back here.
        EXPECT_EQ(process::run(velunpack, {"-s", shift}, input).out, line.substr(tab + 1) + "\n") << line;
    }
}

TEST(Velcrack, BestReadingFirstAsVelunpackPrintsIt) {
    // The shift and layout are kept as strings because they go to velpack unchanged, as the values
    // of -s and -g.
    struct Case {
        std::string message;
        std::string shift;
        std::string layout;
    };
    const Case cases[] = {
        {"Hello, World", "16", "5"},
        {"Meet me at the old mill at 9", "-1000", "4"},
        {"the", "35", "0"},
        {"Whoever receives this will know what it says.", "9223372036854775807", "1"},
    };
    for (const auto& c : cases) {
        const std::string code = process::run(velpack, {"-s", c.shift, "-g", c.layout, "-l", "3"}, c.message).out;
        const auto result = process::run(velcrack, {}, code);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        const std::string text = process::run(velunpack, {"-s", c.shift}, code).out;
        // velcrack names a shift by its value from 0 to 36, while velpack takes any 64-bit one.
        // The remainder keeps the sign of the dividend, so a negative one needs 37 added: -1000 %
        // 37 is -1, which becomes 36, and 9223372036854775807 gives 5.
        const long long shift = std::stoll(c.shift) % 37;
        // Compares the first line with its newline, since text ends in the one velunpack printed.
        // With no newline in the output, npos + 1 wraps to 0 and the empty string fails the
        // comparison instead of throwing.
        EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1),
                  std::to_string(shift < 0 ? shift + 37 : shift) + "\t" + text)
            << c.message;
        expectVelunpackLines(result.out, code, 3);
    }
}

TEST(Velcrack, NumberOfCandidates) {
    // There are 37 distinct shifts, so 37 is the most lines possible: a larger number is cut to
    // it, and zero or below asks for all of them. No option gives 3.
    const std::pair<std::vector<std::string>, std::size_t> cases[] = {
        {{}, 3},           {{"-n", "1"}, 1},   {{"-n", "5"}, 5},
        {{"-n=36"}, 36},   {{"-n", "37"}, 37}, {{"-n", "38"}, 37},
        {{"-n", "0"}, 37}, {{"-n", "-1"}, 37}, {{"-n", "-9223372036854775808"}, 37},
    };
    // Read in pairs across the spaces, this is 24 21 28 28 31 16 02 and so on. Less 16, the first
    // five are 8 5 12 12 15, HELLO; 16 becomes 0, the space, and 02 wraps round to 23, W.
    const std::string code = "24212 82831 16023 13428 20\n";
    for (const auto& [arguments, count] : cases) {
        const auto result = process::run(velcrack, arguments, code);
        EXPECT_EQ(result.status, 0);
        // The first 15 characters are the whole first line, newline included, so the best reading
        // must not change with the number of lines asked for.
        EXPECT_EQ(result.out.substr(0, 15), "16\tHELLO WORLD\n");
        expectVelunpackLines(result.out, code, count);
    }
}

TEST(Velcrack, EmptyInputAndInputWithoutPairs) {
    for (const std::string input : {"", " \r\n\t", "xyz"}) {
        for (const Input kind : {Input::pipe, Input::file}) {
            process::Run how;
            how.input = input;
            how.inputKind = kind;
            const auto result = process::run(velcrack, how);
            // With no pair to judge by, the shifts come in rising order, each with an empty text,
            // and the run still counts as a success.
            EXPECT_EQ(result.out, "0\t\n1\t\n2\t\n") << ::testing::PrintToString(input);
            EXPECT_EQ(result.status, 0);
        }
    }
}

TEST(Velcrack, UsageScreenAndOptionErrors) {
    process::Run help;
    help.arguments = {"-h"};
    // The screen goes to standard error. It is kept because each option error and each refused
    // input below must print exactly the same text.
    const std::string usage = process::run(velcrack, help).err;
    EXPECT_EQ(usage.substr(0, usage.find('\n')), "Usage: " + velcrack + " [options] <<< \"String\"");
    EXPECT_NE(usage.find("\nOptions:\n  -lang string\n    \tLanguage of the message"), std::string::npos) << usage;
    EXPECT_NE(usage.find(" (default \"en\")\n  -n int\n    \tNumber of shifts to list"), std::string::npos) << usage;
    EXPECT_NE(usage.find(" (default 3)\n\nExamples:\n  " + velcrack + " <<< \"24212 82831 16023 13428 20\"\n  " +
                         velcrack + " -n 1 < file.txt\n"),
              std::string::npos)
        << usage;
    const std::pair<std::vector<std::string>, std::string> errors[] = {
        {{"-s", "2"}, "flag provided but not defined: -s\n"},
        {{"-n"}, "flag needs an argument: -n\n"},
        {{"-n", "three"}, "invalid value \"three\" for flag -n: parse error\n"},
        {{"-n", "9223372036854775808"}, "invalid value \"9223372036854775808\" for flag -n: value out of range\n"},
        {{"-lang", "xx"}, "invalid value \"xx\" for flag -lang: not one of en, de, fr, es, it, nl, pt, sv, auto\n"},
        {{"-lang=EN"}, "invalid value \"EN\" for flag -lang: not one of en, de, fr, es, it, nl, pt, sv, auto\n"},
        {{"-lang"}, "flag needs an argument: -lang\n"},
    };
    for (const auto& [arguments, message] : errors) {
        const auto result = process::run(velcrack, arguments, "01");
        EXPECT_EQ(result.out, "");
        // The message comes first, then the full usage screen. Option errors end with status 2,
        // unlike the status 1 of refused input and of read or write failures.
        EXPECT_EQ(result.err, message + usage);
        EXPECT_EQ(result.status, 2);
    }
    // A terminal or the null device counts as no input given, so the usage screen appears; an
    // empty pipe or file is accepted and gets its candidates.
    for (const Input device : {Input::terminal, Input::nullDevice}) {
        process::Run how;
        how.inputKind = device;
        const auto refused = process::run(velcrack, how);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, usage);
        EXPECT_EQ(refused.status, 1);
    }
}

TEST(Velcrack, ReadAndWriteErrorsAreReported) {
    // err holds only what follows the program's path, which is added when the messages are
    // compared.
    struct FailureCase {
        Input input;
        Output output;
        std::string err;
    };
    const FailureCase cases[] = {
        {Input::directory, Output::pipe, ": error reading standard input: Is a directory\n"},
        {Input::closed, Output::pipe, ": error reading standard input: Bad file descriptor\n"},
        {Input::pipe, Output::full, ": error writing standard output: No space left on device\n"},
    };
    for (const auto& c : cases) {
        process::Run how;
        how.input = "0102\n";
        how.inputKind = c.input;
        how.outputKind = c.output;
        const auto result = process::run(velcrack, how);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, velcrack + c.err);
        EXPECT_EQ(result.status, 1);
    }
}

// A text longer than a write piece reaches the reader whole, on every line.
TEST(Velcrack, LongText) {
    std::string message;
    while (message.size() < (3 << 20)) {
        message += "It was the best of times, it was the worst of times. ";
    }
    const std::string code = process::run(velpack, {"-s", "20", "-g", "5"}, message).out;
    const auto result = process::run(velcrack, {"-n", "2"}, code);
    ASSERT_EQ(result.status, 0);
    const auto lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], "20\t" + process::run(velunpack, {"-s", "20"}, code).out.substr(0, lines[0].size() - 3));
    // Each side is the length of a tab and the text after it, as the 2 is the digits of "20". Both
    // readings must therefore be equally long, however many digits the second shift has.
    EXPECT_EQ(lines[1].size() - lines[1].find('\t'), lines[0].size() - 2);
}

// Short messages of today's English, each encoded with -s 11 as a new user
// would: the true reading comes first, ahead of readings made of rare or
// broken words ("AW A", "SYNT", "AB LAB", "IONJON", "JOEFY", "HID 3").
// LOOP reads under another shift as BEEF, the commoner word of the two in
// English text; LOOP comes second, ahead of every reading that is no word.
TEST(Velcrack, ShortModernMessages) {
    // Each message is paired with the exact lines expected at the top, in order. LOOP under 11 is
    // coded 23 26 26 27; less 21 that is 2 5 5 6, BEEF.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"test", {"11\tTEST"}},
        {"flag", {"11\tFLAG"}},
        {"decode", {"11\tDECODE"}},
        {"output", {"11\tOUTPUT"}},
        {"index", {"11\tINDEX"}},
        {"tuple", {"11\tTUPLE"}},
        {"loop", {"21\tBEEF", "11\tLOOP"}},
    };
    for (const auto& [message, first] : cases) {
        const std::string code = process::run(velpack, {"-s", "11"}, message).out;
        // Asks for just as many lines as are expected, so that the whole output can be compared
        // and later ranks are left open.
        const auto result = process::run(velcrack, {"-n", std::to_string(first.size())}, code);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(linesOf(result.out), first) << message;
    }
}

}  // namespace

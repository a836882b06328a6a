// The built programs as a user runs them: standard input from a pipe, a
// file, an empty file, /dev/null and a terminal; output to a pipe, a full
// device and a reader that has gone away; odd command lines.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "expected.hpp"
#include "process.hpp"
#include "reference.hpp"
#include "vel/codec.hpp"

namespace {

using process::Input;
using process::Output;

const std::string velpack = VELPACK_PATH;
const std::string velunpack = VELUNPACK_PATH;

const std::string velcrack = VELCRACK_PATH;

// The usage screen that tests/expected/ keeps for the program at path, with
// its path as its name, as the tests run it.
std::string usageOf(const std::string& path) {
    return expected::usage(path.substr(path.find_last_of('/') + 1), path);
}

// velpack takes the first line, velunpack all of its input, from every
// kind of standard input.
TEST(AllPrograms, EveryKindOfStandardInput) {
    const struct {
        const std::string& program;
        Input kind;
        std::string input;
        std::string out;
    } cases[] = {
        {velpack, Input::pipe, "This is a test\n", "2210 1121 0211 2102 0302 2207 2122\n"},
        {velpack, Input::file, "This is a test\nsecond line\n", "2210 1121 0211 2102 0302 2207 2122\n"},
        {velpack, Input::pipe, "This is a test", "2210 1121 0211 2102 0302 2207 2122\n"},
        {velpack, Input::file, "", "\n"},
        {velpack, Input::pipe, "", "\n"},
        {velpack, Input::pipe, "\nThis is a test\n", "\n"},
        {velpack, Input::pipe, std::string("Th\0is is a test\n", 16), "2210 1121 0211 2102 0302 2207 2122\n"},
        {velunpack, Input::pipe, "22101 12102 11210 20302 22072 122\n", "THIS IS A TEST\n"},
        {velunpack, Input::file, "2210 1121\r\n0211 2102\r\n0302 2207\r\n2122\r\n", "THIS IS A TEST\n"},
        {velunpack, Input::file, "", "\n"},
        {velunpack, Input::pipe, "", "\n"},
        {velunpack, Input::pipe,
         std::string("01\0"
                     "02",
                     5),
         "9\n"},  // 01 under shift 2; the NUL pairs with 0
    };
    for (const auto& c : cases) {
        process::Run how;
        how.arguments =
            c.program == velpack ? std::vector<std::string>{"-s", "2", "-g", "4"} : std::vector<std::string>{"-s", "2"};
        how.input = c.input;
        how.inputKind = c.kind;
        const auto result = process::run(c.program, how);
        const std::string where = c.program + " " + ::testing::PrintToString(c.input);
        EXPECT_EQ(result.out, c.out) << where;
        EXPECT_EQ(result.err, "") << where;
        EXPECT_EQ(result.status, 0) << where;
    }
}

TEST(Velpack, GoesOnAsSoonAsTheFirstLineHasArrived) {
    process::Run how;
    how.arguments = {"-s", "2"};
    how.input = "This is a test\nthe writer keeps the pipe open";
    how.inputKind = Input::openPipe;
    const auto result = process::run(velpack, how);  // would hang if it waited for the end
    EXPECT_EQ(result.out, "2210112102112102030222072122\n");
    EXPECT_EQ(result.status, 0);
}

TEST(Velpack, LongLineWithoutLineFeed) {
    std::string input;
    for (int i = 0; i < (6 << 20); ++i) {
        input += static_cast<char>('a' + i % 26);
    }
    const auto result = process::run(velpack, {"-g", "5"}, input);
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.out.size(), vel::layoutLength(2ULL * input.size(), 5, 0) + 1);
    EXPECT_EQ(result.out.substr(0, 12), "01020 30405 ");
    EXPECT_EQ(result.out.back(), '\n');
}

struct LeftCase {
    Input kind;
    std::string script;  // run by sh, with the path of velpack as $0
    std::string input;
    std::string out;  // of velpack, then of the commands after it
};

// What follows the first line is left to the next reader: the offset of a
// regular file is put back to just past the line feed, and from a pipe a
// short line takes at most 4096 bytes.
TEST(Velpack, LeavesTheRestOfTheInputToTheNextReader) {
    std::string tail;
    for (int i = 0; tail.size() < 60000; ++i) {
        tail += "line " + std::to_string(i) + "\n";
    }
    const std::string longLine(200000, 'a');
    const std::string longCodes = [&] {
        std::string codes;
        for (std::size_t i = 0; i < longLine.size(); ++i) {
            codes += "02";
        }
        return codes;
    }();
    const std::string pipedInput = "ab\n" + tail;
    const LeftCase cases[] = {
        {Input::file, R"("$0" -s 1; cat)", "ab\ncd\nef\n", "0203\ncd\nef\n"},
        {Input::file, R"("$0" -s 1; "$0" -s 2; cat)", "ab\ncd\nef\n", "0203\n0506\nef\n"},
        {Input::file, R"("$0" -s 1; cat)", "\r\n" + tail, "\n" + tail},
        {Input::file, R"("$0" -s 1; cat)", longLine + "\nrest\n", longCodes + "\nrest\n"},
        {Input::file, R"("$0" -s 1; cat)", "ab", "0203\n"},
        {Input::filledPipe, R"("$0" -s 1; cat)", pipedInput, "0203\n" + pipedInput.substr(4096)},
    };
    for (const auto& c : cases) {
        process::Run how;
        how.argv = std::vector<std::string>{"sh", "-c", c.script, velpack};
        how.input = c.input;
        how.inputKind = c.kind;
        const auto result = process::run("/bin/sh", how);
        const std::string where = c.script + " " + ::testing::PrintToString(c.input.substr(0, 20));
        EXPECT_TRUE(result.out == c.out) << where << ": " << ::testing::PrintToString(result.out.substr(0, 40));
        EXPECT_EQ(result.err, "") << where;
        EXPECT_EQ(result.status, 0) << where;
    }

    // A line longer than the first piece from a pipe: velpack reads larger
    // pieces while the line goes on, but past its line feed it takes fewer
    // bytes than the line has plus 4096, and leaves the end of the input.
    const std::string line(10000, 'b');
    process::Run how;
    how.argv = std::vector<std::string>{"sh", "-c", R"("$0"; cat)", velpack};
    how.input = line + "\n" + tail.substr(0, 40000);
    how.inputKind = Input::filledPipe;
    const auto result = process::run("/bin/sh", how);
    std::string codes;
    for (std::size_t i = 0; i < line.size(); ++i) {
        codes += "02";
    }
    ASSERT_EQ(result.out.substr(0, codes.size() + 1), codes + "\n");
    const std::string left = result.out.substr(codes.size() + 1);
    EXPECT_EQ(how.input.substr(how.input.size() - left.size()), left);
    EXPECT_LT(how.input.size() - (line.size() + 1) - left.size(), line.size() + 4096);
    EXPECT_EQ(result.status, 0);
}

struct RefusedCase {
    Input kind;
    std::vector<std::string> arguments;
    std::string messageLine;  // before the usage screen
    int status;
};

// Help requests and option errors come first, whatever standard input is; a
// character device on standard input is refused after them.
TEST(FrontEnd, UsageScreenAndExitStatuses) {
    const RefusedCase cases[] = {
        {Input::terminal, {"-s", "2"}, "", 1},
        {Input::nullDevice, {}, "", 1},
        {Input::terminal, {"-h"}, "", 0},
        {Input::pipe, {"--help"}, "", 0},
        {Input::nullDevice, {"-s", "2", "-h=1"}, "", 0},
        {Input::terminal, {"-s", "08"}, "invalid value \"08\" for flag -s: parse error\n", 2},
        {Input::pipe, {"-x", "-h"}, "flag provided but not defined: -x\n", 2},
        {Input::pipe, {"-g"}, "flag needs an argument: -g\n", 2},
        {Input::file, {"---g", "2"}, "bad flag syntax: ---g\n", 2},
        // The override U+202E is what this case quotes.
        // NOLINTBEGIN(misc-misleading-bidirectional)
        {Input::pipe,
         {"-s=\xF0\x9F\x98\x80\x01\xE2\x80\xAE\xF3\xA0\x80\x81"},
         "invalid value \"\xF0\x9F\x98\x80\\x01\\u202e\\U000e0001\" for flag -s: parse error\n",
         2},
        // NOLINTEND(misc-misleading-bidirectional)
    };
    const std::string usage = usageOf(velpack);
    ASSERT_EQ(usage.substr(0, usage.find('\n')), "Usage: " + velpack + " [options] <<< \"String\"");
    for (const auto& c : cases) {
        process::Run how;
        how.arguments = c.arguments;
        how.inputKind = c.kind;
        how.input = "abc\n";
        const auto result = process::run(velpack, how);
        EXPECT_EQ(result.out, "") << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(result.err, c.messageLine + usage) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(result.status, c.status) << ::testing::PrintToString(c.arguments);
    }
}

TEST(FrontEnd, ProgramNameIsTheFirstWordUnchanged) {
    process::Run how;
    how.argv = std::vector<std::string>{"some/other name%s", "-h"};
    const auto result = process::run(velunpack, how);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "Usage: some/other name%s [options] <<< \"String\"");
    EXPECT_EQ(result.status, 0);
}

// With an empty command line the path of the running program names it.
TEST(FrontEnd, EmptyCommandLine) {
    for (const std::string& program : {velpack, velunpack}) {
        char resolved[PATH_MAX];
        ASSERT_NE(realpath(program.c_str(), resolved), nullptr);
        for (const auto& argv : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
            process::Run how;
            how.argv = argv;
            how.inputKind = Input::terminal;
            const auto result = process::run(program, how);
            EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
                      "Usage: " + std::string(resolved) + " [options] <<< \"String\"");
            EXPECT_EQ(result.status, 1);

            how.inputKind = Input::pipe;
            how.input = program == velpack ? "ab\n" : "0102\n";
            const auto converted = process::run(program, how);
            EXPECT_EQ(converted.out, program == velpack ? "0102\n" : "AB\n");
            EXPECT_EQ(converted.err, "");
            EXPECT_EQ(converted.status, 0);
        }
    }
}

struct ArgumentCase {
    std::vector<std::string> arguments;
    std::string messageLine;
};

// Arguments that are not valid UTF-8, hold control characters or characters
// above U+FFFF: values are quoted with escapes, names are shown unchanged.
TEST(FrontEnd, OddBytesInArgumentsAreQuotedExactly) {
    const ArgumentCase cases[] = {
        // Bytes that are not valid UTF-8: a stray byte, a cut sequence, an
        // overlong form, a surrogate, a value above U+10FFFF.
        {{"-s", "\xFF"}, R"(invalid value "\xff" for flag -s: parse error)"},
        {{"-s", "1\xC3"}, R"(invalid value "1\xc3" for flag -s: parse error)"},
        {{"-s", "\xE2\x82"}, R"(invalid value "\xe2\x82" for flag -s: parse error)"},
        {{"-s=\xC0\xAF"}, R"(invalid value "\xc0\xaf" for flag -s: parse error)"},
        {{"-s", "\xED\xA0\x80"}, R"(invalid value "\xed\xa0\x80" for flag -s: parse error)"},
        {{"-s", "\xF4\x90\x80\x80"}, R"(invalid value "\xf4\x90\x80\x80" for flag -s: parse error)"},
        {{"-s",
          "\x80"
          "5"},
         R"(invalid value "\x805" for flag -s: parse error)"},
        // Control characters, C0, DEL and C1, and other characters that are not
        // printable.
        {{"-s", "\a\b\f\n\r\t\v"}, R"(invalid value "\a\b\f\n\r\t\v" for flag -s: parse error)"},
        {{"-s", "\x01\x1B[1m\x7F"}, R"(invalid value "\x01\x1b[1m\x7f" for flag -s: parse error)"},
        {{"-s", "\xC2\x85\xC2\xA0\xE2\x80\x8B"}, R"(invalid value "\u0085\u00a0\u200b" for flag -s: parse error)"},
        {{"-s", "\"\\"}, R"(invalid value "\"\\" for flag -s: parse error)"},
        // Above U+FFFF: printable ones as they are, the others as \U.
        {{"-s", "\xF0\x9F\x98\x80\xF0\x9D\x90\x80"},
         "invalid value \"\xF0\x9F\x98\x80\xF0\x9D\x90\x80\" for flag -s: parse error"},
        {{"-s", "\xF3\xA0\x80\x81\xF3\xB0\x80\x80\xF4\x8F\xBF\xBF"},
         R"(invalid value "\U000e0001\U000f0000\U0010ffff" for flag -s: parse error)"},
        // Names are shown unchanged.
        {{"-\xFF\x01"}, "flag provided but not defined: -\xFF\x01"},
        {{"---\xF0\x9F\x98\x80\t"}, "bad flag syntax: ---\xF0\x9F\x98\x80\t"},
        {{"--\xF3\xA0\x80\x81=1"}, "flag provided but not defined: -\xF3\xA0\x80\x81"},
    };
    for (const std::string& program : {velpack, velunpack}) {
        const std::string usage = usageOf(program);
        for (const auto& c : cases) {
            const auto result = process::run(program, c.arguments, "0102\n");
            const std::string where = program + " " + ::testing::PrintToString(c.arguments);
            EXPECT_EQ(result.out, "") << where;
            EXPECT_EQ(result.err, c.messageLine + "\n" + usage) << where;
            EXPECT_EQ(result.status, 2) << where;
        }
    }
}

struct NulCase {
    std::string program;
    std::string input;
    std::string out;
};

// NUL bytes are ordinary bytes: dropped by the encoder like any other
// control character (and not white space, so they stop the trimming), and
// paired like any other byte by the decoder.
TEST(Both, NulBytesInTheInput) {
    using namespace std::string_literals;
    const NulCase cases[] = {
        {velpack, "\0\0\0ab\0\n"s, "0102\n"},
        {velpack, "\0 ab \0\n"s, "00010200\n"},
        {velpack, " \0ab\n"s, "0102\n"},
        {velpack, "\xC4\0\xB1\n"s, "\n"},
        {velpack, "a\0\nb\n"s, "01\n"},
        {velpack, std::string(100000, '\0') + "z", "26\n"},
        {velunpack,
         "\0\0"
         "0102"s,
         "AB\n"},
        {velunpack,
         "\0"
         "0102"s,
         "J\n"},
        {velunpack,
         "01\0\0"
         "02\0"s,
         "AB\n"},
        {velunpack, std::string(100001, '\0') + "0102", "J\n"},
    };
    for (const auto& c : cases) {
        for (const Input kind : {Input::pipe, Input::file}) {
            process::Run how;
            how.input = c.input;
            how.inputKind = kind;
            const auto result = process::run(c.program, how);
            const std::string where = c.program + " " + ::testing::PrintToString(c.input.substr(0, 40));
            EXPECT_EQ(result.out, c.out) << where;
            EXPECT_EQ(result.err, "") << where;
            EXPECT_EQ(result.status, 0) << where;
        }
    }
}

// A pipe in non-blocking mode (a parent may share its pipes so): no input
// yet, or no room in the output pipe yet, means waiting, not an error.
TEST(Both, NonBlockingPipes) {
    std::string line;
    std::string encoded;
    for (int i = 0; i < (3 << 20); ++i) {
        line += static_cast<char>('a' + i % 26);
        const auto code = reference::codeText(i % 26 + 1);
        encoded.append(code.data(), code.size());
    }
    std::string codes;
    std::string decoded;
    for (int i = 0; i < (2 << 20); ++i) {
        codes += "0102 ";
        decoded += "AB";
    }
    const NulCase cases[] = {
        {velpack, line + "\n", encoded + "\n"},
        {velunpack, codes, decoded + "\n"},
    };
    for (const auto& c : cases) {
        process::Run how;
        how.input = c.input;
        how.nonBlocking = true;
        const auto result = process::run(c.program, how);
        EXPECT_TRUE(result.out == c.out) << c.program << ": " << result.out.size() << " bytes out";
        EXPECT_EQ(result.err, "") << c.program;
        EXPECT_EQ(result.status, 0) << c.program;
    }
}

// The reader of standard output goes away while a result larger than the
// pipe is being written: the program ends at once by SIGPIPE, or, with
// SIGPIPE ignored, reports the broken pipe with status 1.
TEST(Both, ReaderGoesAwayInTheMiddleOfTheResult) {
    const std::string line(4 << 20, 'a');  // 8 MiB of code text out
    std::string codes;
    for (int i = 0; i < (2 << 20); ++i) {
        codes += "0102";  // 4 MiB of letters out
    }
    for (const bool ignoreSigpipe : {false, true}) {
        for (const auto& [program, input] : {std::pair{velpack, line + "\n"}, std::pair{velunpack, codes}}) {
            process::Run how;
            how.input = input;
            how.outputKind = Output::goneMidway;
            how.ignoreSigpipe = ignoreSigpipe;
            const auto result = process::run(program, how);  // would fail on a hang
            const std::string where = program + (ignoreSigpipe ? " ignoring SIGPIPE" : "");
            EXPECT_LT(result.out.size(), input.size()) << where;
            if (ignoreSigpipe) {
                EXPECT_EQ(result.err, program + ": error writing standard output: Broken pipe\n") << where;
                EXPECT_EQ(result.status, 1) << where;
            } else {
                EXPECT_EQ(result.err, "") << where;
                EXPECT_EQ(result.signal, SIGPIPE) << where;
            }
        }
    }
}

struct FailureCase {
    std::string program;
    Input input;
    Output output;
    bool ignoreSigpipe;
    std::string err;
    int status;
    int signal;
};

TEST(Failures, ReadAndWriteErrorsAreReported) {
    const FailureCase cases[] = {
        {velpack, Input::directory, Output::pipe, false, ": error reading standard input: Is a directory\n", 1, 0},
        {velunpack, Input::directory, Output::pipe, false, ": error reading standard input: Is a directory\n", 1, 0},
        {velpack, Input::closed, Output::pipe, false, ": error reading standard input: Bad file descriptor\n", 1, 0},
        {velunpack, Input::closed, Output::pipe, false, ": error reading standard input: Bad file descriptor\n", 1, 0},
        {velpack, Input::pipe, Output::full, false, ": error writing standard output: No space left on device\n", 1, 0},
        {velunpack, Input::file, Output::full, false, ": error writing standard output: No space left on device\n", 1,
         0},
        {velpack, Input::pipe, Output::closedEarly, false, "", -1, SIGPIPE},
        {velunpack, Input::pipe, Output::closedEarly, false, "", -1, SIGPIPE},
        {velpack, Input::pipe, Output::closedEarly, true, ": error writing standard output: Broken pipe\n", 1, 0},
        {velunpack, Input::pipe, Output::closedEarly, true, ": error writing standard output: Broken pipe\n", 1, 0},
    };
    for (const auto& c : cases) {
        process::Run how;
        how.input = "0102\n";
        how.inputKind = c.input;
        how.outputKind = c.output;
        how.ignoreSigpipe = c.ignoreSigpipe;
        const auto result = process::run(c.program, how);
        const std::string where = c.program + " case " + std::to_string(&c - cases);
        EXPECT_EQ(result.out, "") << where;
        EXPECT_EQ(result.err, c.err.empty() ? "" : c.program + c.err) << where;
        EXPECT_EQ(result.status, c.status) << where;
        EXPECT_EQ(result.signal, c.signal) << where;
    }
}

// Some file systems report a failed write only when the file is closed:
// standard output is closed at the end, and a failure there is reported.
TEST(Failures, FailedCloseOfStandardOutputIsReported) {
    if (const char* reason = process::whyCloseOfOutputCannotFail()) {
        GTEST_SKIP() << reason;
    }
    for (const auto& [program, input, out] :
         {std::tuple{velpack, "ab\n", "0102\n"}, std::tuple{velunpack, "0102", "AB\n"}}) {
        process::Run how;
        how.input = input;
        how.failingCloseOfOutput = true;
        const auto result = process::run(program, how);
        EXPECT_EQ(result.out, out) << program;
        EXPECT_EQ(result.err, program + ": error writing standard output: Input/output error\n") << program;
        EXPECT_EQ(result.status, 1) << program;
    }
}

// Why a limit on address space cannot work here, or nullptr. Sanitizers
// reserve terabytes of address space, so a limit on it stops them before the
// program starts; qemu-user does not hold its programs to it at all.
#if defined(VEL_UNDER_EMULATION)
constexpr const char* noAddressSpaceLimit = "qemu-user does not hold the programs it runs to a limit on address space";
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* noAddressSpaceLimit = "a sanitizer needs more address space than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr const char* noAddressSpaceLimit = "a sanitizer needs more address space than the limit";
#else
constexpr const char* noAddressSpaceLimit = nullptr;
#endif
#else
constexpr const char* noAddressSpaceLimit = nullptr;
#endif

// A result that does not fit in memory (here: in 32 MiB of address space)
// is reported like a read error, with nothing on standard output; the
// programs neither crash nor write a part of the result.
TEST(Failures, RunningOutOfMemoryIsReported) {
    if (noAddressSpaceLimit != nullptr) {
        GTEST_SKIP() << noAddressSpaceLimit;
    }
    struct MemoryCase {
        std::string program;
        std::vector<std::string> arguments;
        std::string input;
        Input inputKind;
    };
    const MemoryCase cases[] = {
        {velpack, {"-g", "1"}, std::string(std::size_t{16} << 20, 'a'), Input::pipe},  // 64 MiB of result
        {velpack, {}, std::string(std::size_t{24} << 20, 'a') + "\n", Input::file},    // 48 MiB
        {velunpack, {}, std::string(std::size_t{80} << 20, '0'), Input::pipe},         // 40 MiB
    };
    for (const auto& c : cases) {
        process::Run how;
        how.arguments = c.arguments;
        how.input = c.input;
        how.inputKind = c.inputKind;
        how.addressSpaceLimit = std::size_t{32} << 20;
        const auto result = process::run(c.program, how);
        const std::string where = c.program + " case " + std::to_string(&c - cases);
        EXPECT_EQ(result.out, "") << where;
        EXPECT_EQ(result.err, c.program + ": error reading standard input: Cannot allocate memory\n") << where;
        EXPECT_EQ(result.status, 1) << where;
    }
}

// Each program's usage screen on request, with its option errors, and
// after refusing a terminal or the null device as standard input.
TEST(AllPrograms, UsageScreenAndOptionErrors) {
    const std::pair<const std::string&, std::vector<std::string>> requests[] = {
        {velpack, {"-h"}}, {velunpack, {"--help"}}, {velcrack, {"-h=true"}}};
    for (const auto& [program, arguments] : requests) {
        const auto result = process::run(program, arguments, "01");
        EXPECT_EQ(result.out, "") << program;
        EXPECT_EQ(result.err, usageOf(program)) << program;
        EXPECT_EQ(result.status, 0) << program;
    }
    const struct {
        const std::string& program;
        std::vector<std::string> arguments;
        std::string message;
    } errors[] = {
        {velpack, {"-n", "3"}, "flag provided but not defined: -n\n"},
        {velunpack, {"-g", "4"}, "flag provided but not defined: -g\n"},
        {velunpack,
         {"-s", "-9223372036854775809"},
         "invalid value \"-9223372036854775809\" for flag -s: value out of range\n"},
        {velcrack, {"-s", "2"}, "flag provided but not defined: -s\n"},
        {velcrack, {"-n"}, "flag needs an argument: -n\n"},
        {velcrack, {"-n", "three"}, "invalid value \"three\" for flag -n: parse error\n"},
        {velcrack,
         {"-n", "9223372036854775808"},
         "invalid value \"9223372036854775808\" for flag -n: value out of range\n"},
        {velcrack,
         {"-lang", "xx"},
         "invalid value \"xx\" for flag -lang: not one of en, de, fr, es, it, nl, pt, sv, auto\n"},
        {velcrack,
         {"-lang=EN"},
         "invalid value \"EN\" for flag -lang: not one of en, de, fr, es, it, nl, pt, sv, auto\n"},
        {velcrack, {"-lang"}, "flag needs an argument: -lang\n"},
    };
    for (const auto& c : errors) {
        const auto result = process::run(c.program, c.arguments, "01");
        const std::string where = c.program + " " + ::testing::PrintToString(c.arguments);
        EXPECT_EQ(result.out, "") << where;
        EXPECT_EQ(result.err, c.message + usageOf(c.program)) << where;
        EXPECT_EQ(result.status, 2) << where;
    }
    for (const std::string& program : {velpack, velunpack, velcrack}) {
        for (const Input device : {Input::terminal, Input::nullDevice}) {
            process::Run how;
            how.inputKind = device;
            const auto refused = process::run(program, how);
            EXPECT_EQ(refused.out, "") << program;
            EXPECT_EQ(refused.err, usageOf(program)) << program;
            EXPECT_EQ(refused.status, 1) << program;
        }
    }
}

// VEL_KERNEL names the kernel that all three programs use: every kernel
// that runs here gives the same results. A name that is not built in, or
// whose kernel does not run here, ends each program with status 2 and
// nothing on standard output.
TEST(AllPrograms, KernelNamedByTheEnvironment) {
    const auto runWith = [](const std::string& program, std::vector<std::string> arguments, const std::string& input,
                            const std::string& kernel) {
        process::Run how;
        how.arguments = std::move(arguments);
        how.input = input;
        how.environment = {{"VEL_KERNEL", kernel}};
        return process::run(program, how);
    };
    std::string line = "Vector blocks\t and their tails: ";
    for (int i = 0; i < 40; ++i) {
        line += "the quick brown fox jumps over the lazy dog " + std::to_string(i) + "  \xC4\xB1\xE2\x80\x80 ";
    }
    const std::string code = reference::encode(line, 5, 4, 3) + "\n";
    const std::string text = process::run(velunpack, {"-s", "5"}, code).out;
    ASSERT_EQ(text.substr(0, 18), "VECTOR BLOCKS AND ");
    std::vector<std::string> names = {""};  // empty: the fastest
    for (const std::string_view name : vel::builtKernels()) {
        if (vel::kernelRuns(name)) {
            names.emplace_back(name);
        }
    }
    const std::string cracked = process::run(velcrack, {"-n", "2"}, code).out;
    for (const std::string& kernel : names) {
        const auto packed = runWith(velpack, {"-s", "5", "-g", "4", "-l", "3"}, line + "\n", kernel);
        EXPECT_EQ(packed.out, code) << kernel;
        EXPECT_EQ(packed.status, 0) << kernel;
        EXPECT_EQ(runWith(velunpack, {"-s", "5"}, code, kernel).out, text) << kernel;
        EXPECT_EQ(runWith(velcrack, {"-n", "2"}, code, kernel).out, cracked) << kernel;
    }
    // The refusal says which of the two it is, and which kernels run here
    // (kernel_refusal_test has the features a kernel lacks).
    std::string running;
    for (const std::string& kernel : names) {
        running += kernel.empty() ? "" : (running.empty() ? "" : ", ") + kernel;
    }
    std::vector<std::pair<std::string, std::string>> refused = {{"no such kernel", "is not built into this program"},
                                                                {"Portable", "is not built into this program"},
                                                                {"portable ", "is not built into this program"},
                                                                {"\x01", "is not built into this program"}};
    for (const std::string_view name : vel::builtKernels()) {
        if (!vel::kernelRuns(name)) {
            refused.emplace_back(name, "is built in but does not run on this processor");
        }
    }
    for (const std::string_view known : {"avx512", "avx512bw", "avx2", "neon"}) {
        if (std::find(vel::builtKernels().begin(), vel::builtKernels().end(), known) == vel::builtKernels().end()) {
            refused.emplace_back(known, "is not built into this program");
        }
    }
    for (const auto& [kernel, why] : refused) {
        for (const std::string& program : {velpack, velunpack, velcrack}) {
            const auto result = runWith(program, {}, "01\n", kernel);
            EXPECT_EQ(result.out, "");
            std::string start = program;
            start += ": VEL_KERNEL: kernel \"";
            start += kernel == "\x01" ? "\\x01" : kernel;
            start += "\" ";
            start += why;
            const std::string end = "; kernels that run here: " + running + "\n";
            EXPECT_EQ(result.err.substr(0, start.size()), start);
            EXPECT_TRUE(result.err.ends_with(end)) << result.err;
            EXPECT_EQ(result.status, 2);
        }
    }
}

TEST(Velunpack, ExactShiftAtTheLimit) {
    EXPECT_EQ(process::run(velunpack, {"-s", "-9223372036854775808"}, "01").out, "G\n");
    EXPECT_EQ(process::run(velpack, {"-s", "9223372036854775807"}, "A\n").out, "06\n");
}

}  // namespace

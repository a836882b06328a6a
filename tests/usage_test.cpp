#include "cli/usage.hpp"

#include <gtest/gtest.h>

#include "cli/programs.hpp"

namespace {

TEST(Usage, EncoderScreenByteForByte) {
    cli::EncoderOptions values;
    const std::string expected =
        "Usage: velpack [options] <<< \"String\"\n"
        "       velpack [options] < file.txt\n"
        "       echo \"string\" | velpack [options]\n"
        "\n"
        "Description:\n"
        "  A companion program to veltrane, intended to make easy work of making very basic ciphers for veltrane "
        "projects.\n"
        "\n"
        "Options:\n"
        "  -g int\n"
        "    \tGroup size for output formatting -- '-g 5' will output numbers in groups of 5\n"
        "  -l int\n"
        "    \tLine size by number of groups -- '-l 4' will split to a new line after every 4th group\n"
        "  -s int\n"
        "    \tShift amount for the cipher -- '-s 2' will encode A as 03 instead of 01\n"
        "\n"
        "Examples:\n"
        "  velpack -s 2 -g 4 <<< \"This is a test\"\n"
        "  velpack -s 16 -g 5 -l 4 < file.txt | veltrane -r\n";
    EXPECT_EQ(cli::usageText("velpack", cli::registerEncoderOptions(values), cli::encoderText), expected);
}

TEST(Usage, DecoderScreenByteForByte) {
    cli::DecoderOptions values;
    const std::string expected =
        "Usage: velunpack [options] <<< \"String\"\n"
        "       velunpack [options] < file.txt\n"
        "       echo \"string\" | velunpack [options]\n"
        "\n"
        "Description:\n"
        "  A companion program to veltrane, intended to make easy work of decrypting very basic ciphers for "
        "veltrane projects using the logic of velpack.\n"
        "\n"
        "Options:\n"
        "  -s int\n"
        "    \tShift amount for the cipher\n"
        "\n"
        "Examples:\n"
        "  velunpack -s 2 <<< \"22101 12102 11210 20302 22072 122\"\n"
        "  velunpack -s 16 < file.txt\n";
    EXPECT_EQ(cli::usageText("velunpack", cli::registerDecoderOptions(values), cli::decoderText), expected);
}

TEST(Usage, ProgramNameIsInsertedLiterally) {
    cli::DecoderOptions values;
    const std::string text = cli::usageText("./bin/%s %d", cli::registerDecoderOptions(values), cli::decoderText);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Usage: ./bin/%s %d [options] <<< \"String\"");
    EXPECT_NE(text.find("  ./bin/%s %d -s 16 < file.txt\n"), std::string::npos);
}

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

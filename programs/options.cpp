/*
 * Builds the option tables of the three programs and holds their usage texts. Each table stores
 * pointers into the caller's options struct, so that struct must stay alive and in place for as
 * long as the table is used.
 */
#include "programs/options.hpp"

namespace programs {

cli::OptionSet registerEncoderOptions(EncoderOptions& values) {
    return {
        {"s", "Shift amount for the cipher -- '-s 2' will encode A as 03 instead of 01", &values.shift},
        {"g", "Group size for output formatting -- '-g 5' will output numbers in groups of 5", &values.groupSize},
        {"l", "Line size by number of groups -- '-l 4' will split to a new line after every 4th group",
         &values.lineSize},
    };
}

cli::OptionSet registerDecoderOptions(DecoderOptions& values) {
    return {{"s", "Shift amount for the cipher", &values.shift}};
}

cli::OptionSet registerCrackerOptions(CrackerOptions& values, std::span<const std::string_view> languages) {
    // Static, so the string outlives this call; it comes from a fresh CrackerOptions, not from
    // values, which may already have changed.
    static const std::string defaultLanguage = CrackerOptions{}.language;
    // The help repeats facts kept elsewhere: "the two after it" matches the default count of 3,
    // and the language codes are listed by hand although languages decides what is accepted. For
    // -lang, nullptr and 0 fill the integer slots.
    return {{"n",
             "Number of shifts to list, likeliest first -- '-n 1' lists only the best; 0 or less, or more than 37, "
             "lists all 37.\nBy default the best reading and the two after it, for a short message whose best "
             "reading may be wrong",
             &values.count, CrackerOptions{}.count},
            {"lang",
             "Language of the message -- '-lang de' ranks the readings by how much they look like German: en, de, "
             "fr, es, it, nl, pt, sv,\nor auto, which ranks each reading by the language it looks most like",
             nullptr, 0, &values.language, languages, defaultLanguage}};
}

// The header's extern declaration gives these const objects external linkage; without it they
// would be local to this file.
const cli::ProgramText encoderText = {
    "  A companion program to veltrane, intended to make easy work of making very basic ciphers for veltrane "
    "projects.\n",
    "  %s -s 2 -g 4 <<< \"This is a test\"\n",
    "  %s -s 16 -g 5 -l 4 < file.txt | veltrane -r\n",
};

// Groups may split a code: joined, the digits read 22 10 11 21 02, and taking 2 from each gives 20
// 8 9 19 0, "THIS" and a space.
const cli::ProgramText decoderText = {
    "  A companion program to veltrane, intended to make easy work of decrypting very basic ciphers for veltrane "
    "projects using the logic of velpack.\n",
    "  %s -s 2 <<< \"22101 12102 11210 20302 22072 122\"\n",
    "  %s -s 16 < file.txt\n",
};

// The sample is "HELLO WORLD" with shift 16; W is 23, and 39 wraps modulo 37 to 02.
const cli::ProgramText crackerText = {
    "  A companion program to veltrane, intended to make easy work of reading very basic ciphers whose shift is "
    "unknown: it lists the shifts of velunpack, with their text, by how much that text looks like the language "
    "of -lang.\n",
    "  %s <<< \"24212 82831 16023 13428 20\"\n",
    "  %s -n 1 < file.txt\n",
};

}  // namespace programs

// The scorer of velcrack: English readings come first, the ranking does not
// depend on how the text is cut into pieces, and the candidate count and
// the rotation of symbols follow their rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "crack/scorer.hpp"

namespace {

// The text that velunpack prints under shift 0 for a message encoded with
// shift.
std::string underShiftZero(const std::string& message, int shift) {
    std::string text(message.size(), '\0');
    crack::rotateSymbols(message, (crack::shiftCount - shift) % crack::shiftCount, text.data());
    return text;
}

std::array<int, crack::shiftCount> rank(const std::string& text) {
    crack::TextStatistics statistics;
    statistics.addSymbols(text);
    return crack::rankShifts(statistics);
}

TEST(Scorer, EnglishReadingComesFirst) {
    const std::string messages[] = {
        "HELLO WORLD",
        "THIS IS A TEST",
        "THE",
        "OF A",
        "MEET ME AT NOON BY THE OLD BRIDGE",
        "ATTACK AT DAWN",
        "THE 12 APOSTLES",
        "TEST",
        "AND",
        "SEE YOU",
        "CALL ME",
        "I AM HOME",
        "NEW PHONE",
        "WHO",
        std::string("A MAN WHO HAS NEVER GONE TO SCHOOL MAY STEAL FROM A FREIGHT CAR BUT IF HE HAS A UNIVERSITY ") +
            "EDUCATION HE MAY STEAL THE WHOLE RAILROAD",
    };
    for (const auto& message : messages) {
        for (const int shift : {0, 1, 16, 26, 27, 36}) {
            const auto ranking = rank(underShiftZero(message, shift));
            EXPECT_EQ(ranking[0], shift) << message;
        }
    }
}

// The reading that comes first for a short message encoded with shift 11:
// a real word, however rare, never loses to a string that is no word. Two
// words can truly compete (LOG and TWO are one rotation apart): either may
// come first, and the true one is among the first three (PDF and MAC too).
TEST(Scorer, RealWordBeatsNoWord) {
    struct Case {
        const char* message;
        int shift;
        std::vector<std::string> first;  // the readings allowed first
    };
    const Case cases[] = {
        {"ZIP", 11, {"ZIP"}},
        {"DOT", 11, {"DOT"}},
        {"INFO", 11, {"INFO"}},
        {"HTML", 11, {"HTML"}},
        {"URL", 11, {"URL"}},
        {"CSV", 11, {"CSV"}},
        {"SLUMP", 11, {"SLUMP"}},
        {"IDOLS", 11, {"IDOLS"}},
        {"SWOON", 11, {"SWOON"}},
        {"SLUG", 11, {"SLUG"}},
        {"TIER", 11, {"TIER"}},
        {"KOALA", 11, {"KOALA"}},
        {"PDF", 11, {"PDF", "MAC"}},
        {"USB", 11, {"USB"}},
        {"LOG", 11, {"LOG", "TWO"}},
        {"TWO", 11, {"TWO", "LOG"}},
        // A mark between two spaces leaves both ("Q & A").
        {"Q  A", 11, {"Q  A"}},
        // Another reading is two words written without a space (IF BE, UP
        // ME, ID UP, WE GO, UP OF): the real word still comes first.
        {"HEAD", 11, {"HEAD"}},
        {"TOLD", 11, {"TOLD"}},
        {"FARM", 11, {"FARM"}},
        {"SACK", 11, {"SACK"}},
        {"TONE", 11, {"TONE"}},
        // Another reading ends with a letter alone (IDO N): a dictionary's
        // part of speech (ABASEMENT, N.) is no common word.
        {"NITES", 11, {"NITES"}},
        // Another reading is a contraction without its apostrophe (NE'ER).
        {"OFFS", 11, {"OFFS"}},
        // Another reading is a word that only the word lists know (ASES,
        // SOT): the training text holds this one, if too seldom to be a
        // common word.
        {"TAXA", 11, {"TAXA"}},
        {"MIN", 11, {"MIN"}},
    };
    for (const Case& c : cases) {
        const std::string text = underShiftZero(c.message, c.shift);
        const auto ranking = rank(text);
        std::string reading(text.size(), '\0');
        crack::rotateSymbols(text, ranking[0], reading.data());
        EXPECT_NE(std::find(c.first.begin(), c.first.end(), reading), c.first.end())
            << c.message << " read as " << reading;
        EXPECT_NE(std::find(ranking.begin(), ranking.begin() + 3, c.shift), ranking.begin() + 3) << c.message;
    }
}

// Messages written without spaces: the true reading comes first, and it
// costs about what the same words with spaces cost, not what its letters
// alone would (read by its letters, MEETATNOON costs some 29 bits more than
// MEET AT NOON, and ERRORFREE reads as BOOLOCOBB).
TEST(Scorer, WordsWithoutSpaces) {
    struct Case {
        const char* message;
        const char* spaced;
    };
    const Case cases[] = {
        {"MEETATNOON", "MEET AT NOON"},
        {"THEFLAGISHERE", "THE FLAG IS HERE"},
        {"ATTACKATDAWN", "ATTACK AT DAWN"},
        {"IAMHOME", "I AM HOME"},
        {"ERRORFREE", "ERROR FREE"},
        {"SENDMOREMONEY", "SEND MORE MONEY"},
        {"CALLMETOMORROW", "CALL ME TOMORROW"},
        {"NOONTOMORROW", "NOON TOMORROW"},
        {"THEKEYISUNDERTHEMAT", "THE KEY IS UNDER THE MAT"},
        // A number written against a word.
        {"LINUX81", "LINUX 81"},
        {"AGENT007", "AGENT 007"},
    };
    for (const Case& c : cases) {
        for (const int shift : {0, 11, 30}) {
            crack::TextStatistics spaceless;
            spaceless.addSymbols(underShiftZero(c.message, shift));
            const auto ranking = crack::rankShifts(spaceless);
            EXPECT_EQ(ranking[0], shift) << c.message;
            crack::TextStatistics spaced;
            spaced.addSymbols(underShiftZero(c.spaced, shift));
            const auto without = spaceless.costs()[static_cast<std::size_t>(shift)];
            const auto with = spaced.costs()[static_cast<std::size_t>(shift)];
            // In eighths of a bit: within 8 bits for leaving the spaces out
            // and 3 bits more for each word.
            const auto words = std::count(c.spaced, c.spaced + std::strlen(c.spaced), ' ') + 1;
            EXPECT_LE(without - with, 64 + 24 * words)
                << c.message << " costs " << without << ", " << c.spaced << " " << with;
        }
    }
}

TEST(Scorer, EveryShiftOnceAndTiesInOrder) {
    // An empty text reads the same under every shift.
    const auto empty = rank("");
    for (int i = 0; i < crack::shiftCount; ++i) {
        EXPECT_EQ(empty[static_cast<std::size_t>(i)], i);
    }
    auto ranking = rank(underShiftZero("WHAT IS THIS", 9));
    std::sort(ranking.begin(), ranking.end());
    for (int i = 0; i < crack::shiftCount; ++i) {
        EXPECT_EQ(ranking[static_cast<std::size_t>(i)], i);
    }
}

TEST(Scorer, PiecesDoNotMatter) {
    // Longer than the word window, just as long and one symbol longer, and
    // short; cut in pieces of several sizes from one symbol on.
    std::string message;
    while (message.size() < crack::TextStatistics::wordWindow + 500) {
        message += "NOTHING IS SO HARD AS TO FIND 3 WORDS ";
    }
    const std::string text = underShiftZero(message, 5);
    constexpr std::size_t window = crack::TextStatistics::wordWindow;
    for (const std::string& whole : {text, text.substr(0, window), text.substr(0, window + 1), text.substr(0, 40)}) {
        crack::TextStatistics once;
        once.addSymbols(whole);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
            crack::TextStatistics cut;
            for (std::size_t at = 0; at < whole.size(); at += piece) {
                cut.addSymbols(std::string_view(whole).substr(at, piece));
            }
            EXPECT_EQ(cut.costs(), once.costs()) << whole.size() << " in pieces of " << piece;
        }
        EXPECT_EQ(crack::rankShifts(once)[0], 5);
    }
}

std::array<int, crack::shiftCount> rankIn(const std::string& text, crack::Language language) {
    crack::TextStatistics statistics;
    statistics.addSymbols(text);
    return crack::rankShifts(statistics, language);
}

// Short messages of each language (a word, a phrase, a sentence) come
// first under their own language and under automatic choice.
TEST(Scorer, EachLanguageReadingComesFirst) {
    using crack::Language;
    const std::pair<Language, const char*> messages[] = {
        {Language::en, "HELLO"},
        {Language::en, "SEE YOU SOON"},
        {Language::en, "MEET ME AT NOON BY THE OLD BRIDGE"},
        {Language::de, "HALLO"},
        {Language::de, "GUTEN MORGEN"},
        {Language::de, "WIR TREFFEN UNS UM ACHT UHR AM BAHNHOF"},
        {Language::fr, "BONJOUR"},
        {Language::fr, "MERCI BEAUCOUP"},
        {Language::fr, "NOUS NOUS RETROUVONS DEMAIN MATIN A LA GARE"},
        {Language::es, "HOLA"},
        {Language::es, "BUENOS DIAS"},
        {Language::es, "NOS VEMOS MANANA EN LA PLAZA DEL PUEBLO"},
        {Language::it, "CIAO"},
        {Language::it, "BUONA SERA"},
        {Language::it, "CI VEDIAMO DOMANI MATTINA ALLA STAZIONE"},
        {Language::nl, "DANKJEWEL"},
        {Language::nl, "GOEDE MORGEN"},
        {Language::nl, "WE ZIEN ELKAAR MORGEN OM ACHT UUR BIJ HET STATION"},
        {Language::pt, "OBRIGADO"},
        {Language::pt, "BOM DIA"},
        {Language::pt, "NOS VEMOS AMANHA DE MANHA NA ESTACAO"},
        {Language::sv, "KANSKE"},
        {Language::sv, "GOD MORGON"},
        {Language::sv, "VI SES I MORGON KLOCKAN ATTA VID STATIONEN"},
    };
    for (const auto& [language, message] : messages) {
        for (const int shift : {0, 16, 36}) {
            const std::string text = underShiftZero(message, shift);
            EXPECT_EQ(rankIn(text, language)[0], shift) << message;
            EXPECT_EQ(rankIn(text, Language::automatic)[0], shift) << message << " (auto)";
        }
    }
}

TEST(Scorer, LanguageCodes) {
    for (std::size_t i = 0; i < crack::languageCodes.size(); ++i) {
        EXPECT_EQ(crack::languageOfCode(crack::languageCodes[i]), static_cast<crack::Language>(i));
    }
    EXPECT_EQ(crack::languageOfCode("auto"), crack::Language::automatic);
    for (const char* code : {"", "EN", "de ", "eng", "pt-BR"}) {
        EXPECT_FALSE(crack::languageOfCode(code)) << code;
    }
}

TEST(Scorer, CandidateCount) {
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    const std::pair<std::int64_t, std::size_t> cases[] = {
        {1, 1}, {3, 3}, {36, 36}, {37, 37}, {38, 37}, {0, 37}, {-1, 37}, {lowest, 37}, {highest, 37},
    };
    for (const auto& [requested, count] : cases) {
        EXPECT_EQ(crack::candidateCount(requested), count) << requested;
    }
}

TEST(Scorer, RotateSymbols) {
    const std::string alphabet = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out(alphabet.size(), '\0');
    crack::rotateSymbols(alphabet, 0, out.data());
    EXPECT_EQ(out, alphabet);
    crack::rotateSymbols(alphabet, 1, out.data());
    EXPECT_EQ(out, "9 ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678");
    crack::rotateSymbols(alphabet, 36, out.data());
    EXPECT_EQ(out, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
}

}  // namespace

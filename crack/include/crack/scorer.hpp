// Ranks the 37 shifts of a decoded text by how much each reading looks like
// a language (English, German, French, Spanish, Italian, Dutch, Portuguese
// or Swedish), or like whichever of them it looks most like. Pure: no input or output. The text is the decoder's output
// under shift 0, fed in pieces of any size; reading it with shift s turns every code c into vel::rotatedCode(c, s).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vel/codec.hpp"

namespace crack {

// The shifts that give different readings: as many as symbols.
inline constexpr int shiftCount = static_cast<int>(vel::alphabet.size());

// The languages whose statistics rank the readings, and automatic: each
// reading ranked by the language it looks most like (its least cost under
// any of them).
enum class Language : std::uint8_t { en, de, fr, es, it, nl, pt, sv, automatic };
inline constexpr std::size_t languageCount = 8;  // automatic is none

// The code of each language, in the order of Language: what -lang takes.
inline constexpr std::array<std::string_view, languageCount + 1> languageCodes = {"en", "de", "fr", "es",  "it",
                                                                                  "nl", "pt", "sv", "auto"};

// The language of a code of languageCodes, or nothing for any other text.
std::optional<Language> languageOfCode(std::string_view code) noexcept;

// What ranking needs, gathered in one pass: how often each triple of codes
// occurs (the text's start counts as a boundary before it), and the codes at
// the start of the text, where whole words are looked up.
class TextStatistics {
public:
    // Symbols of the word window; beyond it the triples alone decide.
    static constexpr std::size_t wordWindow = 1024;

    TextStatistics();

    // Adds the next piece of the text: symbols of the alphabet (space, A to
    // Z, 0 to 9). Any other byte is taken as a space. Throws std::bad_alloc
    // when the text first passes the word window and there is no memory for
    // the counts of its triples.
    void addSymbols(std::string_view symbols);

    // The cost of reading the text with each shift by the statistics of a
    // language, in eighths of a bit: lower is likelier. A language whose
    // statistics this build leaves out (VEL_CRACK_LANGUAGES; the programs
    // have all) is read as English, and automatic takes those built in.
    [[nodiscard]] std::array<std::int64_t, shiftCount> costs(Language language = Language::en) const;

private:
    // Empty while the text fits the word window.
    std::vector<std::uint64_t> triples_;  // by (a * 38 + b) * 38 + c; 37 is the boundary
    std::vector<std::uint32_t> recent_;   // the counts of the block being added
    unsigned context_;                    // a * 38 + b of the last two codes counted
    std::vector<std::uint8_t> head_;      // the first wordWindow codes
    std::uint64_t length_ = 0;
};

// The shifts, likeliest first in the language; equal costs in ascending
// order of shift.
std::array<int, shiftCount> rankShifts(const TextStatistics& statistics, Language language = Language::en);

// How many candidates to list for a requested count: 0 or less, or more
// than there are shifts, means all of them.
std::size_t candidateCount(std::int64_t requested) noexcept;

// The text read with shift instead of shift 0: each symbol of the alphabet
// at code c becomes the symbol at (c - shift) mod 37. out holds
// symbols.size() bytes.
void rotateSymbols(std::string_view symbols, int shift, char* out) noexcept;

}  // namespace crack

// The encoder: the characters of one line that have a code, shifted and
// written as two-digit code text, laid out in groups and lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "cipher/vectors.hpp"
#include "cli/io.hpp"
#include "cli/pieces.hpp"

namespace velpack {

// The laid-out text of a list of shifted codes (0 to 36), without a final
// line feed. groupSize > 0 cuts the digits into groups of that many,
// separated by one space; lineSize > 0 then ends a line after that many
// groups, or without groups after that many digits. A line never ends
// after the last group or digit. This is the plain form of the layout that
// the streaming encoder below produces piece by piece.
std::string formatOutput(std::span<const std::int64_t> encoded, std::int64_t groupSize, std::int64_t lineSize);

// The length of the laid-out text of digitCount digits.
std::uint64_t layoutLength(std::uint64_t digitCount, std::int64_t groupSize, std::int64_t lineSize) noexcept;

// Layouts that repeat within this many bytes are laid out by their pattern
// on the vector path.
inline constexpr std::size_t maxLayoutPeriod = 1024;

// Encodes one line fed in pieces of any size, without its line feed. The
// line is trimmed of white space at both ends; every other character is
// encoded or dropped in order. Memory use does not depend on the line.
struct Encoder {
    // Per byte: the code text of its shifted code, and how many digits it
    // contributes (2 for a letter, digit or space, else 0).
    std::array<std::array<char, 2>, 256> codeText{};
    std::array<std::uint8_t, 256> digitCount{};
    std::array<char, 2> dotlessIText{};  // U+0131, upper case I
    std::array<char, 2> longSText{};     // U+017F, upper case S

    // The vector path (cipher/vectors.hpp): the two digits of the code of
    // each ASCII byte from 0x20 on, placed by its low six bits after bit 5
    // is cleared where bit 6 is set (upper and lower case share a place);
    // the high bit of the first digit is set in places without a code.
    bool vectors = false;
    std::array<char, 64> firstDigitFolded{};
    std::array<char, 64> secondDigitFolded{};

    // Layout: after every `unit` digits comes a separator: a space when
    // grouped (and a line feed after every `lineSize` groups), else a line
    // feed. unit 0 means no separators at all.
    std::uint64_t unit = 0;
    std::uint64_t lineSize = 0;
    bool grouped = false;
    std::uint64_t room = 0;          // digits before the next separator
    std::uint64_t groupsOnLine = 0;  // completed groups on the current line
    std::int64_t groupSizeOption = 0;
    std::int64_t lineSizeOption = 0;

    // Layout by pattern, on the vector path when the layout repeats every
    // `period` bytes (at most maxLayoutPeriod; 0 when it does not): `phase`
    // is the place in the pattern where the next byte goes. pattern holds 0
    // where a digit goes, else the separator (and repeats its first 64
    // bytes after its end); for every place, digitMask and
    // lineFeedMask tell which of the 64 bytes from there are digits and
    // which are line feeds (the others are spaces), and chunkDigits how many
    // digits they are.
    std::uint32_t period = 0;
    std::uint32_t phase = 0;
    std::uint32_t phaseStep = 0;  // 64 places on, modulo period
    std::array<char, maxLayoutPeriod + 64> pattern{};
    std::array<unsigned long long, maxLayoutPeriod> digitMask{};  // the type of a 64-bit vector mask
    std::array<unsigned long long, maxLayoutPeriod> lineFeedMask{};
    std::array<std::uint8_t, maxLayoutPeriod> chunkDigits{};

    bool leading = true;          // still trimming the start of the line
    cli::CutCharacter cut;        // a character cut by the end of the last piece
    std::uint64_t digits = 0;     // digits produced so far
    std::uint64_t committed = 0;  // digits up to the last character that is not white space

    std::array<char, 2 * 16384 + 256> scratch{};
};

void startEncoder(Encoder& encoder, std::int64_t shift, std::int64_t groupSize, std::int64_t lineSize,
                  cipher::Paths paths = cipher::Paths::fastest) noexcept;

// Encodes the next piece of the line, appending to out. False when memory
// runs out.
[[nodiscard]] bool feedEncoder(Encoder& encoder, std::span<const unsigned char> piece, cli::OutputBuffer& out) noexcept;

// Ends the line: settles a character left incomplete and trims the white
// space at the end from out.
void finishEncoder(Encoder& encoder, cli::OutputBuffer& out) noexcept;

}  // namespace velpack

// The decoder: code text back to the symbols of the alphabet. White space is
// ignored anywhere; everything else is taken two bytes at a time.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "cli/io.hpp"
#include "cli/pieces.hpp"

namespace velunpack {

// Decodes input fed in pieces of any size. Memory use does not depend on
// the input beyond the decoded text.
struct Decoder {
    // The symbol of each pair of bytes (first byte + 256 * second byte), or 0
    // where the pair is rejected.
    std::array<char, 65536> symbolOfPair{};
    cli::CutCharacter cut;  // a character cut by the end of the last piece
    bool hasOddByte = false;
    unsigned char oddByte = 0;  // a byte waiting for the second of its pair
    std::array<unsigned char, 16384 + 16> scratch{};
};

void startDecoder(Decoder& decoder, std::int64_t shift) noexcept;

// Decodes the next piece, appending symbols to out. False when memory runs
// out.
[[nodiscard]] bool feedDecoder(Decoder& decoder, std::span<const unsigned char> piece, cli::OutputBuffer& out) noexcept;

// Ends the input: the bytes of a cut character pair like any other byte; a
// single byte left over is ignored. False when memory runs out.
[[nodiscard]] bool finishDecoder(Decoder& decoder, cli::OutputBuffer& out) noexcept;

}  // namespace velunpack

// The decoder: code text back to the symbols of the alphabet. White space is
// ignored anywhere; everything else is taken two bytes at a time.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "cipher/vectors.hpp"
#include "cli/io.hpp"
#include "cli/pieces.hpp"

namespace velunpack {

// Decodes input fed in pieces of any size. Memory use does not depend on
// the input beyond the decoded text.
struct Decoder {
    // The symbol of each pair of bytes (first byte + 256 * second byte), or 0
    // where the pair is rejected.
    std::array<char, 65536> symbolOfPair{};

    // The vector path (cipher/vectors.hpp): the value of each ASCII byte in
    // a pair (a digit its value, '+' 10, '-' 11, else 0x80), and the symbol
    // of each pair by 10 times the value of its first byte plus that of the
    // second.
    bool vectors = false;
    std::array<unsigned char, 128> valueOfByte{};
    std::array<char, 128> symbolOfValue{};

    cli::CutCharacter cut;  // a character cut by the end of the last piece
    bool hasOddByte = false;
    unsigned char oddByte = 0;  // a byte waiting for the second of its pair
    std::array<unsigned char, 16384 + 128> scratch{};
};

void startDecoder(Decoder& decoder, std::int64_t shift, cipher::Paths paths = cipher::Paths::fastest) noexcept;

// Decodes the next piece, appending symbols to out. False when memory runs
// out.
[[nodiscard]] bool feedDecoder(Decoder& decoder, std::span<const unsigned char> piece, cli::OutputBuffer& out) noexcept;

// Ends the input: the bytes of a cut character pair like any other byte; a
// single byte left over is ignored. False when memory runs out.
[[nodiscard]] bool finishDecoder(Decoder& decoder, cli::OutputBuffer& out) noexcept;

}  // namespace velunpack

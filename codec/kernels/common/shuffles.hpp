// Tables of the vector kernels that have no byte compress (AVX2, NEON): byte
// shuffles, looked up by a mask, that move the bytes it keeps to the front,
// and the ASCII white space by the low nibble.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "whitespace.hpp"

namespace vel::kernels::shuffles {

// For each mask of eight bytes, the index of each byte whose bit is set, in
// order, from the front (then zeros).
inline constexpr auto keepEight = [] {
    std::array<std::array<std::uint8_t, 8>, 256> shuffles{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned to = 0;
        for (unsigned from = 0; from < 8; ++from) {
            if ((mask >> from & 1U) != 0) {
                shuffles[mask][to++] = static_cast<std::uint8_t>(from);
            }
        }
    }
    return shuffles;
}();

// keepEight for the second eight of 16 bytes: each index moved up by eight.
inline constexpr auto keepSecondEight = [] {
    std::array<std::array<std::uint8_t, 8>, 256> shuffles{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        for (unsigned i = 0; i < 8; ++i) {
            shuffles[mask][i] = static_cast<std::uint8_t>(keepEight[mask][i] | 8U);
        }
    }
    return shuffles;
}();

// For each mask of eight pairs of bytes (16 bytes), the indices of the two
// bytes of each pair whose bit is set, in order, from the front.
inline constexpr auto keepPairs = [] {
    std::array<std::array<std::uint8_t, 16>, 256> shuffles{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        for (std::size_t i = 0, kept = static_cast<std::size_t>(std::popcount(mask)); i < kept; ++i) {
            shuffles[mask][2 * i] = static_cast<std::uint8_t>(2 * keepEight[mask][i]);
            shuffles[mask][2 * i + 1] = static_cast<std::uint8_t>(2 * keepEight[mask][i] + 1);
        }
    }
    return shuffles;
}();

// The ASCII white space by one look-up of the low nibble: each white-space
// byte has a low nibble of its own, and the table holds, for each low
// nibble, the white-space byte that has it, or a byte above 0x7F, which no
// ASCII byte matches.
inline constexpr auto whiteByLowNibble = [] {
    std::array<std::uint8_t, 16> table{};
    table.fill(0x80);
    for (unsigned byte = 0; byte < 64; ++byte) {
        if ((whitespace::asciiWhiteSpaceBits >> byte & 1U) != 0) {
            table[byte & 0xFU] = static_cast<std::uint8_t>(byte);
        }
    }
    return table;
}();

namespace checks {

constexpr bool whiteSpaceLowNibblesDiffer() {
    unsigned count = 0;
    for (const std::uint8_t byte : whiteByLowNibble) {
        count += byte < 0x80 ? 1 : 0;
    }
    return count == static_cast<unsigned>(std::popcount(whitespace::asciiWhiteSpaceBits));
}

}  // namespace checks

static_assert(checks::whiteSpaceLowNibblesDiffer(), "no two white-space bytes share a low nibble");

}  // namespace vel::kernels::shuffles

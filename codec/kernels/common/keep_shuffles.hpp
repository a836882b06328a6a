// The shuffles of 16 bytes (a 128-bit lane) that keep the bytes whose bit is
// set in a 16-bit mask, moved to the front in order, for the vector kernels
// with a byte shuffle in 16-byte lanes and no byte compress (AVX2,
// AVX-512BW). They are made as their masks turn up (makeKeepShuffle): code
// text has few masks, as its layout repeats. A place of a shuffle holds the
// index of its byte with bit 6 set too, which the shuffle ignores, and the
// places past the kept bytes hold keepPadding: a shuffle that is made has no
// byte 0, one not made yet is all zeros (the memory is taken zeroed,
// untouched until a mask turns up), and one that a thread is making holds
// keepMaking in its first byte.
//
// One table serves every decoder of the process (sharedKeepShuffles), so
// that making a decoder costs nothing for it. Threads agree through the
// first byte of each shuffle alone: a thread makes a shuffle only after it
// has changed that byte from 0 to keepMaking, writes the rest, then stores
// the first byte with release; a reader uses a shuffle only after it has
// loaded a first byte with the mark (acquire), so it reads the rest only
// once it is written, and nobody writes a shuffle twice.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace vel::kernels::shuffles {

inline constexpr std::uint8_t keepIndexMark = 0x40;
inline constexpr std::uint8_t keepPadding = keepIndexMark;
inline constexpr std::uint8_t keepMaking = 0x01;
static_assert((keepMaking & keepIndexMark) == 0);
static_assert((keepIndexMark & 0x8FU) == 0 && keepPadding < 0x80, "a shuffle ignores the mark");
using KeepShuffle = std::array<std::uint8_t, 16>;
struct KeepShuffles {
    static constexpr std::size_t size = std::size_t{1} << 16;
    std::array<KeepShuffle, size> shuffle;
};

inline std::uint8_t firstByte(KeepShuffle& shuffle) noexcept {
    return std::atomic_ref(shuffle[0]).load(std::memory_order_acquire);
}

// Makes the shuffle of mask unless it is made or being made.
inline void makeKeepShuffle(KeepShuffles& shuffles, unsigned mask) noexcept {
    KeepShuffle& shuffle = shuffles.shuffle[mask % KeepShuffles::size];
    std::atomic_ref first(shuffle[0]);
    std::uint8_t expected = 0;
    // Only a shuffle seen unmade is claimed: the others may be read as
    // vectors meanwhile.
    if (first.load(std::memory_order_relaxed) != 0 ||
        !first.compare_exchange_strong(expected, keepMaking, std::memory_order_relaxed)) {
        return;
    }
    KeepShuffle made{};
    unsigned to = 0;
    for (unsigned from = 0; from < made.size(); ++from) {
        if ((mask >> from & 1U) != 0) {
            made[to++] = static_cast<std::uint8_t>(keepIndexMark | from);
        }
    }
    for (; to < made.size(); ++to) {
        made[to] = keepPadding;
    }
    for (std::size_t i = 1; i < made.size(); ++i) {
        shuffle[i] = made[i];
    }
    first.store(made[0], std::memory_order_release);
}

// The table of the process, taken zeroed (std::calloc, which leaves a large
// block's fresh pages untouched, so only the pages of the masks that turn up
// cost anything) when the first decoder that uses it is made, and kept to
// the end; null when there was no memory for it (decoders then go on
// without).
inline KeepShuffles* sharedKeepShuffles() noexcept {
    static KeepShuffles* const shuffles = static_cast<KeepShuffles*>(std::calloc(1, sizeof(KeepShuffles)));
    return shuffles;
}

// The table of the process for a decoder, once its input is long (null
// before, or without memory for it).
struct KeepShufflesWhenLong {
    void inputIsLong() noexcept { made = sharedKeepShuffles(); }

    KeepShuffles* made = nullptr;
};

}  // namespace vel::kernels::shuffles

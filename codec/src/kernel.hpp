// The seam between the byte-at-a-time code of the encoder and decoder and
// the kernels that do the bulk of the work.
//
// A kernel is a folder codec/kernels/NAME/ (built when NAME is listed in the
// CMake cache variable VEL_KERNELS; kernels/portable/ always) that defines
// one `const Kernel` named NAME in namespace vel::kernels and adds it to the
// list in dispatch.cpp. Each of its functions does the middle of a buffer:
// whole blocks of the size it likes, as far as it can, and returns where it
// stopped; the byte-at-a-time code does the head and the tail, and
// everything a kernel leaves. A function may be null: the byte-at-a-time
// code then does all of that work.
// Kernels read only the tables below, which the portable code derives from
// the code format, so they cannot disagree with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format.hpp"
#include "vel/codec.hpp"

namespace vel::kernels {

// The encoder's look-up of ASCII bytes from 0x20 on, by folded byte: bit 5
// cleared where bit 6 is set (so that a lower-case letter and its capital
// share a place), then the low six bits. first holds the first digit of the
// byte's shifted code with the high bit set where the byte has no code;
// second holds the second digit.
constexpr unsigned foldedPlace(unsigned byte) noexcept {
    return (byte & ~((byte >> 1) & 0x20U)) % 64;
}
//
// pairs, where it is made, looks up two ASCII bytes at once, by the pair as
// a 16-bit number (first + 256 * second): the digits of both bytes' codes,
// in order, and how many they are. It is large, so the encoder makes it
// only once a line is long, and only for a kernel that asks for it
// (Kernel::pairDigits).
struct PairDigits {
    static constexpr std::size_t size = 0x7F7F + 1;
    std::array<std::array<char, 4>, size> text;
    std::array<std::uint8_t, size> count;
};
struct FoldedDigits {
    std::array<char, 64> first{};
    std::array<char, 64> second{};
    const PairDigits* pairs = nullptr;
};

// Layouts that repeat within this many bytes are laid out by their pattern.
inline constexpr std::size_t maxLayoutPeriod = 1024;

// The bytes of a window of the pattern, and the high bit that marks a
// separator in it.
inline constexpr std::size_t windowSize = 16;
inline constexpr std::uint8_t windowSeparator = 0x80;

// A layout that repeats every `period` bytes: for every place in it,
// digitMask and lineFeedMask tell which of the 64 bytes from there are
// digits and which are line feeds (the others are spaces), and chunkDigits
// how many digits they are; stepping 64 bytes on moves the place by
// phaseStep, modulo period.
struct LayoutPattern {
    std::uint32_t period = 0;  // 0: the layout does not repeat often enough
    std::uint32_t phaseStep = 0;
    // Left uninitialised, as are the windows below: only the places of the
    // period are written and read, and a short line touches none.
    std::array<unsigned long long, maxLayoutPeriod> digitMask;  // the type of a 64-bit vector mask
    std::array<unsigned long long, maxLayoutPeriod> lineFeedMask;
    std::array<std::uint8_t, maxLayoutPeriod> chunkDigits;
    // The 16 bytes from every place as a byte shuffle of the digits from
    // there: for a digit its index among them, for a separator the
    // separator's byte with the high bit set (a shuffle gives 0 there). The
    // 48 places after the period repeat its start, so that the four windows
    // of 64 bytes can be read straight on. Left uninitialised: only the
    // places of the period are written and read.
    std::array<std::array<std::uint8_t, windowSize>, maxLayoutPeriod + 64 - windowSize> windows;
};

// A layout by the pattern, 64 bytes a block, from place on. The period and
// the step are copied in, so that they stay in registers while the kernel
// stores bytes (which could alias the pattern).
struct PatternWalk {
    PatternWalk(const LayoutPattern& laidOutBy, std::uint32_t from) noexcept
        : pattern(laidOutBy), period(laidOutBy.period), step(laidOutBy.phaseStep), place(from) {}

    // Moves on past the block laid out from place: past the digits it took
    // and the bytes it wrote, to the place where the next block begins.
    void next(const char*& digits, std::size_t& left, char*& out) noexcept {
        const std::size_t used = pattern.chunkDigits[place];
        digits += used;
        left -= used;
        out += 64;
        place += step;
        place = place >= period ? place - period : place;
    }

    const LayoutPattern& pattern;
    const std::uint32_t period;
    const std::uint32_t step;
    std::uint32_t place;
};

// The decoder's look-up of pairs: the value of each ASCII byte (a digit its
// value, '+' plusValue, '-' minusValue, else noValue), and the symbol of a
// pair (0 where it is rejected) by pairIndex of its two values.
inline constexpr unsigned char plusValue = 10;
inline constexpr unsigned char minusValue = 11;
inline constexpr unsigned char noValue = 0x80;
constexpr unsigned pairIndex(unsigned first, unsigned second) noexcept {
    return 10 * first + second;
}
struct PairTables {
    std::array<unsigned char, 128> valueOfByte{};
    std::array<char, 128> symbolOfValue{};
};
static_assert(pairIndex(minusValue, 9) < PairTables{}.symbolOfValue.size() && plusValue > 9 && minusValue > 9 &&
                  plusValue != minusValue,
              "the index of every pair with a value has a place of its own");

// The symbol of a pair of two digits depends only on its number (its
// pairIndex) modulo this, as the number is shifted back modulo the size of
// the alphabet (decoder.cpp, which fills the table, checks it): a kernel may
// look up such a pair by the remainder alone.
inline constexpr unsigned digitPairCycle = static_cast<unsigned>(format::alphabetSize);

// The decoder's shuffles of 16 bytes that keep those whose bit is set in a
// 16-bit mask, moved to the front in order, for a kernel whose byte shuffle
// takes 16 bytes (Kernel::keepShuffles). They are made as their masks turn
// up (makeKeepShuffle): code text has few masks, as its layout repeats. A
// place of a shuffle holds the index of its byte with bit 6 set too, which
// the shuffle ignores, and the places past the kept bytes hold keepPadding:
// a shuffle that is made has no byte 0, one not made yet is all zeros (the
// decoder takes the memory zeroed, untouched until a mask turns up).
inline constexpr std::uint8_t keepIndexMark = 0x40;
inline constexpr std::uint8_t keepPadding = keepIndexMark;
struct KeepShuffles {
    static constexpr std::size_t size = std::size_t{1} << 16;
    std::array<std::array<std::uint8_t, 16>, size> shuffle;
};
inline void makeKeepShuffle(KeepShuffles& shuffles, unsigned mask) noexcept {
    std::array<std::uint8_t, 16>& shuffle = shuffles.shuffle[mask % KeepShuffles::size];
    unsigned to = 0;
    for (unsigned from = 0; from < shuffle.size(); ++from) {
        if ((mask >> from & 1U) != 0) {
            shuffle[to++] = static_cast<std::uint8_t>(keepIndexMark | from);
        }
    }
    for (; to < shuffle.size(); ++to) {
        shuffle[to] = keepPadding;
    }
}

// How far past its output a kernel may store: the output of the encoder's
// bulk function is at most two digits per input byte, and that of the others
// at most one byte per input byte.
inline constexpr std::size_t encodeOverrun = encoderSlack;
inline constexpr std::size_t keepOverrun = 64;
inline constexpr std::size_t decodeOverrun = decoderSlack;

// The bulk functions of a kernel, their types declared here once; a
// kernel's header declares its own as `EncodeAscii encodeAscii;` and so on.
//
// Encodes ASCII bytes from p on into their digits at out (bytes without a
// code give none), advancing out; stops where fewer than a block are left,
// or at a block that holds a byte above 0x7F. out has room for two digits
// per byte plus encodeOverrun.
using EncodeAscii = const unsigned char*(const FoldedDigits& digits, const unsigned char* p, const unsigned char* end,
                                         char*& out) noexcept;

// Lays out count digits by the pattern from place phase on, in whole blocks,
// advancing phase and out; returns the number of digits used.
using LayOut = std::size_t(const LayoutPattern& pattern, std::uint32_t& phase, const char* digits, std::size_t count,
                           char*& out) noexcept;

// Copies the ASCII bytes from p on that are not white space to kept,
// advancing kept; stops where fewer than a block are left, or at a block
// that holds a byte above 0x7F. kept has room for keepOverrun bytes past the
// input. shuffles is given to a kernel that asks for it, where there was
// memory for it, else null.
using KeepAscii = const unsigned char*(KeepShuffles* shuffles, const unsigned char* p, const unsigned char* end,
                                       unsigned char*& kept) noexcept;

// Decodes whole blocks of pairs from bytes on, appending their symbols at
// out, advancing out; returns the number of bytes used (even, at most
// count).
using DecodePairs = std::size_t(const PairTables& tables, const unsigned char* bytes, std::size_t count,
                                char*& out) noexcept;

struct Kernel {
    std::string_view name;
    // Whether this processor and its operating system run the kernel.
    bool (*runs)() noexcept;
    EncodeAscii* encodeAscii;
    LayOut* layOut;
    KeepAscii* keepAscii;
    DecodePairs* decodePairs;
    // Whether encodeAscii looks up pairs (FoldedDigits::pairs) on long lines.
    bool pairDigits = false;
    // Whether keepAscii keeps bytes by KeepShuffles.
    bool keepShuffles = false;
};

// The portable kernel (kernels/portable/): plain C++, always built, run
// where no vector kernel runs.
extern const Kernel portable;

// No bulk functions: the portable code does everything a byte at a time, as
// it does the head and the tail for the others. The reference against which
// the others are checked.
inline constexpr Kernel plain{"plain", []() noexcept { return true; }, nullptr, nullptr, nullptr, nullptr};

// The kernel named name (empty: the fastest that runs here), or nullptr when
// it is not built or does not run here.
const Kernel* choose(std::string_view name) noexcept;

}  // namespace vel::kernels

// Tables that the vector kernels derive from the pattern of a layout
// (kernel.hpp: LayoutPlaces) to lay it out 64 bytes a block; each kernel
// keeps those it uses in its encoder part.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel.hpp"

namespace vel::kernels {

// For every place of the period: digitMask and lineFeedMask tell which of
// the 64 bytes from there are digits and which are line feeds (the others
// are spaces), and chunkDigits how many digits they are; stepping 64 bytes
// on moves the place by phaseStep, modulo period.
struct PatternMasks {
    explicit PatternMasks(const LayoutPlaces& layout) noexcept;

    std::uint32_t period = 0;
    std::uint32_t phaseStep = 0;
    // Left uninitialised: only the places of the period are written and
    // read, and a short line touches none.
    std::array<unsigned long long, maxLayoutPeriod> digitMask;  // the type of a 64-bit vector mask
    std::array<unsigned long long, maxLayoutPeriod> lineFeedMask;
    std::array<std::uint8_t, maxLayoutPeriod> chunkDigits;
};

// The bytes of a window of the pattern, and the high bit that marks a
// separator in it.
inline constexpr std::size_t windowSize = 16;
inline constexpr std::uint8_t windowSeparator = 0x80;

// The 16 bytes from every place as a byte shuffle of the digits from there:
// for a digit its index among them, for a separator the separator's byte
// with the high bit set (a shuffle gives 0 there). The 48 places after the
// period repeat its start, so that the four windows of 64 bytes can be read
// straight on.
struct PatternWindows {
    explicit PatternWindows(const LayoutPlaces& layout) noexcept;

    // Left uninitialised: only the places of the period are written and read.
    std::array<std::array<std::uint8_t, windowSize>, maxLayoutPeriod + 64 - windowSize> windows;
};

// The pattern of a layout, and the tables above made from it.
struct PatternTables {
    explicit PatternTables(const LayoutPlaces& layout) noexcept : places(layout), masks(layout), windows(layout) {}

    const LayoutPlaces& places;
    PatternMasks masks;
    PatternWindows windows;
};

// A layout by the pattern, 64 bytes a block, from place on. The period and
// the step are copied in, so that they stay in registers while the kernel
// stores bytes (which could alias the pattern).
struct PatternWalk {
    PatternWalk(const PatternMasks& laidOutBy, std::uint32_t from) noexcept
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

    const PatternMasks& pattern;
    const std::uint32_t period;
    const std::uint32_t step;
    std::uint32_t place;
};

}  // namespace vel::kernels

// The layout of the encoder's digits in groups and lines: the one place
// where the rule is carried out (layoutLength in the public header gives its
// length). The pattern of a repeating layout, for the kernels, is made by
// laying out digits by this rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel.hpp"

namespace vel::layout {

// Bytes that layOut may read past its digits and write past its output.
inline constexpr std::size_t overrun = 16;

class Layout {
public:
    Layout(std::int64_t groupSize, std::int64_t lineSize) noexcept;

    // No separators at all: the digits are the result.
    [[nodiscard]] bool none() const noexcept { return unit_ == 0; }

    // Appends count digits to out, with the separators of the layout in front
    // of every digit that begins a new group or line. Returns the new end.
    char* layOut(const char* digits, std::size_t count, char* out) noexcept;

    // Starts over at the first digit.
    void restart() noexcept {
        room_ = unit_;
        groupsOnLine_ = 0;
    }

    // Fills pattern when the layout repeats within kernels::maxLayoutPeriod
    // bytes; else leaves its period at 0.
    void makePattern(kernels::LayoutPlaces& pattern) const noexcept;

private:
    // After every unit_ digits comes a separator: a space when grouped (and
    // a line feed after every lineSize_ groups), else a line feed. unit_ 0
    // means no separators.
    std::uint64_t unit_ = 0;
    std::uint64_t lineSize_ = 0;
    bool grouped_ = false;
    std::int64_t groupSizeSetting_ = 0;
    std::int64_t lineSizeSetting_ = 0;
    std::uint64_t room_ = 0;          // digits before the next separator
    std::uint64_t groupsOnLine_ = 0;  // completed groups on the current line
};

}  // namespace vel::layout

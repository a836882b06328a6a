#include "layout.hpp"

#include <algorithm>
#include <cstring>

#include "vel/codec.hpp"

namespace vel::layout {

Layout::Layout(std::int64_t groupSize, std::int64_t lineSize) noexcept
    : groupSizeSetting_(groupSize), lineSizeSetting_(lineSize) {
    grouped_ = groupSize > 0;
    const std::uint64_t lines = lineSize > 0 ? static_cast<std::uint64_t>(lineSize) : 0;
    unit_ = grouped_ ? static_cast<std::uint64_t>(groupSize) : lines;
    lineSize_ = grouped_ ? lines : 0;
    room_ = unit_;
}

char* Layout::layOut(const char* digits, std::size_t count, char* out) noexcept {
    while (count > 0) {
        if (room_ == 0) {
            if (grouped_) {
                *out++ = ' ';
                if (lineSize_ > 0 && ++groupsOnLine_ == lineSize_) {
                    *out++ = '\n';
                    groupsOnLine_ = 0;
                }
            } else {
                *out++ = '\n';
            }
            room_ = unit_;
        }
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(room_, count));
        if (take <= overrun) {
            // A fixed size copies faster; the bytes past take are written
            // over next (digits and out have room for them).
            std::memcpy(out, digits, overrun);
        } else {
            std::memcpy(out, digits, take);
        }
        out += take;
        digits += take;
        count -= take;
        room_ -= take;
    }
    return out;
}

void Layout::makePattern(kernels::LayoutPlaces& pattern) const noexcept {
    constexpr std::uint64_t limit = kernels::maxLayoutPeriod;
    pattern.period = 0;
    if (unit_ == 0 || unit_ >= limit || lineSize_ >= limit) {
        return;
    }
    // The digits of one period; the layout of one digit more ends with the
    // period's separators and the first digit of the next.
    const std::uint64_t digits = lineSize_ > 0 ? unit_ * lineSize_ : unit_;
    const std::uint64_t period = layoutLength(digits + 1, groupSizeSetting_, lineSizeSetting_) - 1;
    if (digits >= limit || period > limit) {
        return;
    }
    static constexpr std::array<char, kernels::maxLayoutPeriod + overrun> zeros{};
    std::array<char, kernels::maxLayoutPeriod + 1 + 2 * overrun> laidOut{};
    Layout fresh(groupSizeSetting_, lineSizeSetting_);
    static_cast<void>(fresh.layOut(zeros.data(), static_cast<std::size_t>(digits + 1), laidOut.data()));
    // The 64 bytes after the pattern repeat its start, so that the 64 bytes
    // from every place can be read straight on.
    for (std::uint64_t place = 0; place < period + 64; ++place) {
        pattern.places[place] = laidOut[place % period];
    }
    pattern.period = static_cast<std::uint32_t>(period);
}

}  // namespace vel::layout

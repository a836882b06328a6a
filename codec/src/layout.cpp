#include "layout.hpp"

#include <algorithm>
#include <bit>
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

void Layout::makePattern(kernels::LayoutPattern& pattern,
                         std::array<char, kernels::maxLayoutPeriod + 64>& places) const noexcept {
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
        places[place] = laidOut[place % period];
    }
    // The masks of a place are those of the next place moved up by one, with
    // the place's own byte at the bottom; the place after the last is the
    // first.
    const auto isDigit = [&](std::uint64_t place) -> std::uint64_t { return places[place] == '\0' ? 1 : 0; };
    const auto isLineFeed = [&](std::uint64_t place) -> std::uint64_t { return places[place] == '\n' ? 1 : 0; };
    std::uint64_t digitMask = 0;
    std::uint64_t lineFeedMask = 0;
    for (std::uint64_t i = 0; i < 64; ++i) {
        digitMask |= isDigit(period + i) << i;
        lineFeedMask |= isLineFeed(period + i) << i;
    }
    for (std::uint64_t place = period; place-- > 0;) {
        digitMask = digitMask << 1 | isDigit(place);
        lineFeedMask = lineFeedMask << 1 | isLineFeed(place);
        pattern.digitMask[place] = digitMask;
        pattern.lineFeedMask[place] = lineFeedMask;
        pattern.chunkDigits[place] = static_cast<std::uint8_t>(std::popcount(digitMask));
    }
    // The windows: each digit's index among the digits of the window, the
    // separators marked.
    for (std::uint64_t place = 0; place < period + 64 - kernels::windowSize; ++place) {
        std::uint8_t digitsSoFar = 0;
        for (std::size_t i = 0; i < kernels::windowSize; ++i) {
            const char byte = places[place + i];
            pattern.windows[place][i] =
                byte == '\0' ? digitsSoFar++ : kernels::windowSeparator | static_cast<std::uint8_t>(byte);
        }
    }
    pattern.period = static_cast<std::uint32_t>(period);
    pattern.phaseStep = static_cast<std::uint32_t>(64 % period);
}

}  // namespace vel::layout

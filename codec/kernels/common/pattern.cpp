#include "pattern.hpp"

#include <bit>

namespace vel::kernels {

PatternMasks::PatternMasks(const LayoutPlaces& layout) noexcept {
    const std::uint32_t size = layout.period;
    if (size == 0) {
        return;
    }
    const auto& places = layout.places;
    // The masks of a place are those of the next place moved up by one, with
    // the place's own byte at the bottom; the place after the last is the
    // first.
    const auto isDigit = [&](std::size_t place) -> std::uint64_t { return places[place] == '\0' ? 1 : 0; };
    const auto isLineFeed = [&](std::size_t place) -> std::uint64_t { return places[place] == '\n' ? 1 : 0; };
    std::uint64_t digits = 0;
    std::uint64_t lineFeeds = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        digits |= isDigit(size + i) << i;
        lineFeeds |= isLineFeed(size + i) << i;
    }
    for (std::size_t place = size; place-- > 0;) {
        digits = digits << 1 | isDigit(place);
        lineFeeds = lineFeeds << 1 | isLineFeed(place);
        digitMask[place] = digits;
        lineFeedMask[place] = lineFeeds;
        chunkDigits[place] = static_cast<std::uint8_t>(std::popcount(digits));
    }
    period = size;
    phaseStep = 64 % size;
}

PatternWindows::PatternWindows(const LayoutPlaces& layout) noexcept {
    // Each digit's index among the digits of the window, the separators
    // marked.
    for (std::size_t place = 0; layout.period != 0 && place < layout.period + 64 - windowSize; ++place) {
        std::uint8_t digitsSoFar = 0;
        for (std::size_t i = 0; i < windowSize; ++i) {
            const char byte = layout.places[place + i];
            windows[place][i] = byte == '\0' ? digitsSoFar++ : windowSeparator | static_cast<std::uint8_t>(byte);
        }
    }
}

}  // namespace vel::kernels

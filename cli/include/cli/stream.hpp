// Running a streaming coder over input into an OutputBuffer. A coder has
// feed(input, room) and finish(room), each returning how much input it took
// (taken), how much it produced at the start of the room (produced) and
// whether it is done; bound(n) is the room that n bytes of input can need.
// The buffer grows until the coder has taken everything.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "cli/io.hpp"

namespace cli {

// The room for inputSize bytes, and at least for a few, so that every call
// of a coder makes progress.
template <class Bound>
std::size_t roomFor(const Bound& bound, std::uint64_t inputSize) {
    const std::uint64_t room = bound(std::max<std::uint64_t>(inputSize, 8));
    return static_cast<std::size_t>(std::min<std::uint64_t>(room, std::numeric_limits<std::size_t>::max()));
}

namespace detail {

template <class Step>
bool take(OutputBuffer& out, const Step& step) {
    out.resize(out.size() + step.produced);
    return step.done;
}

}  // namespace detail

// False when memory runs out.
template <class Coder, class Bound>
[[nodiscard]] bool feedAll(Coder& coder, std::span<const unsigned char> input, OutputBuffer& out, const Bound& bound) {
    for (;;) {
        if (!out.reserveMore(roomFor(bound, input.size()))) {
            return false;
        }
        const auto step = coder.feed(input, std::span(out.end(), out.capacity() - out.size()));
        input = input.subspan(step.taken);
        if (detail::take(out, step)) {
            return true;
        }
    }
}

template <class Coder, class Bound>
[[nodiscard]] bool finishAll(Coder& coder, OutputBuffer& out, const Bound& bound) {
    for (;;) {
        if (!out.reserveMore(roomFor(bound, 0))) {
            return false;
        }
        if (detail::take(out, coder.finish(std::span(out.end(), out.capacity() - out.size())))) {
            return true;
        }
    }
}

}  // namespace cli

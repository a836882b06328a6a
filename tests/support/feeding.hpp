// The codec driven as the programs drive it, and harder: input fed in
// pieces, every call given a span of room followed (and preceded) by guard
// bytes that are checked after the call, so that a write outside the room
// given fails the run even where no sanitizer watches. A run that goes
// wrong throws std::logic_error saying how.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

// Input fed in pieces of the given sizes (cycled; empty means one piece),
// each call given the rest of one buffer of the size bound of the whole
// input (or, with room, at most that many bytes at a time, the caller
// passing the output on), and the result collected. kernel as in
// vel::EncoderSettings: empty for the fastest one here.
std::string encodeInPieces(std::string_view input, std::int64_t shift, std::int64_t groupSize, std::int64_t lineSize,
                           const std::vector<std::size_t>& pieces = {}, std::string_view kernel = {},
                           std::size_t room = 0);
std::string decodeInPieces(std::string_view input, std::int64_t shift, const std::vector<std::size_t>& pieces = {},
                           std::string_view kernel = {}, std::size_t room = 0);

// Inputs coded one after another by one coder, in pieces of random sizes,
// every call given a random room: mostly tight (from the least that makes
// progress to a little more), sometimes less (where a call that does
// nothing must say it needs room, and then gets more), sometimes ample.
// Between inputs the coder is left as finish left it, or reset() after a
// random start of the next input was fed, or moved to a new object (the
// moved-from one must then refuse every call), so that every input
// must come out as from a fresh coder. Drawn from seed; the encoder takes
// each input up to its first line feed.
std::vector<std::string> encodeTightly(const std::vector<std::string>& inputs, std::int64_t shift,
                                       std::int64_t groupSize, std::int64_t lineSize, std::string_view kernel,
                                       std::uint64_t seed);
std::vector<std::string> decodeTightly(const std::vector<std::string>& inputs, std::int64_t shift,
                                       std::string_view kernel, std::uint64_t seed);

// The kernels built that this processor runs (runningHere), or those that it
// does not run.
std::vector<std::string_view> kernels(bool runningHere);

}  // namespace reference

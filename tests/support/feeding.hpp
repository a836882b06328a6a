// The codec driven as the programs drive it: input fed in pieces of the
// given sizes (cycled; empty means one piece), each call given the rest of
// one buffer of the size bound of the whole input (or, with room, at most
// that many bytes at a time, the caller passing the output on), and the
// result collected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

// kernel as in vel::EncoderSettings: empty for the fastest one here.
std::string encodeInPieces(std::string_view input, std::int64_t shift, std::int64_t groupSize, std::int64_t lineSize,
                           const std::vector<std::size_t>& pieces = {}, std::string_view kernel = {},
                           std::size_t room = 0);
std::string decodeInPieces(std::string_view input, std::int64_t shift, const std::vector<std::size_t>& pieces = {},
                           std::string_view kernel = {}, std::size_t room = 0);

// The kernels built that this processor runs (runningHere), or those that it
// does not run.
std::vector<std::string_view> kernels(bool runningHere);

}  // namespace reference

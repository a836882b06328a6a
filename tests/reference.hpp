// Plain, obviously correct forms of the encoder and decoder, character by
// character as the format describes them, against which the fast streaming
// cores are compared.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/vectors.hpp"

namespace reference {

// The laid-out code text of the first line of input, without the final line
// feed.
std::string encode(std::string_view input, std::int64_t shift, std::int64_t groupSize, std::int64_t lineSize);

// The decoded text of all of input, without the final line feed.
std::string decode(std::string_view input, std::int64_t shift);

// The streaming cores, fed the input in pieces of the given sizes (cycled;
// empty means one piece), exactly as the programs feed them, with the
// fastest code of this processor or the portable code alone.
std::string encodeInPieces(std::string_view input, std::int64_t shift, std::int64_t groupSize, std::int64_t lineSize,
                           const std::vector<std::size_t>& pieces = {}, cipher::Paths paths = cipher::Paths::fastest);
std::string decodeInPieces(std::string_view input, std::int64_t shift, const std::vector<std::size_t>& pieces = {},
                           cipher::Paths paths = cipher::Paths::fastest);

}  // namespace reference

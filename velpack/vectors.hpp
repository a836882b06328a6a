// The encoder's vector path (see cipher/vectors.hpp); only called when
// cipher::vectorPathsAvailable() is true.
#pragma once

#include <cstddef>

#include "cipher/vectors.hpp"
#include "velpack/encoder.hpp"

#if VEL_VECTOR_PATHS
namespace velpack::vectors {

// Encodes whole blocks of 64 ASCII bytes from p, appending their digits at
// out, which has room for 128 bytes past the digits of every block. Returns
// where it stopped: at a block that holds a byte above 0x7F, or where fewer
// than 64 bytes are left.
const unsigned char* encodeAscii(const Encoder& encoder, const unsigned char* p, const unsigned char* end,
                                 char*& out) noexcept;

// Lays out digits by the encoder's pattern from its phase on, 64 bytes at a
// time, as long as at least 64 digits are left; advances digits, count and
// the phase, and returns the new end of out.
char* layOutChunks(Encoder& encoder, const char*& digits, std::size_t& count, char* out) noexcept;

}  // namespace velpack::vectors
#endif

// The decoder's vector path (see cipher/vectors.hpp); only called when
// cipher::vectorPathsAvailable() is true.
#pragma once

#include <cstddef>

#include "cipher/vectors.hpp"
#include "velunpack/decoder.hpp"

#if VEL_VECTOR_PATHS
namespace velunpack::vectors {

// Copies the bytes of whole blocks of 64 ASCII bytes from p that are not
// white space to kept, which has room for 64 bytes past them. Returns where
// it stopped: at a block that holds a byte above 0x7F, or where fewer than
// 64 bytes are left.
const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end, unsigned char*& kept) noexcept;

// Decodes the pairs of whole blocks of 64 bytes from bytes on, appending
// their symbols at out, which has room for 64 bytes past them. Returns the
// number of bytes used (a multiple of 64, at most count).
std::size_t decodePairs(const Decoder& decoder, const unsigned char* bytes, std::size_t count, char*& out) noexcept;

}  // namespace velunpack::vectors
#endif

// The portable kernel: the bulk of the work eight bytes at a time in 64-bit
// words, in plain C++ that every processor runs (see words.hpp). It is
// always built, and it is what runs where no vector kernel does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel.hpp"

namespace vel::kernels::portableKernel {

const unsigned char* encodeAscii(const FoldedDigits& digits, const unsigned char* p, const unsigned char* end,
                                 char*& out) noexcept;
std::size_t layOut(const LayoutPattern& pattern, std::uint32_t& phase, const char* digits, std::size_t count,
                   char*& out) noexcept;
const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end, unsigned char*& kept) noexcept;
std::size_t decodePairs(const PairTables& tables, const unsigned char* bytes, std::size_t count, char*& out) noexcept;

}  // namespace vel::kernels::portableKernel

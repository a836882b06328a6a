// The pairs that the vector kernels leave to plain code.
#pragma once

#include <cstddef>

#include "kernel.hpp"

namespace vel::kernels {

// Decodes `pairs` pairs of any bytes from bytes on a pair at a time, as the
// byte-at-a-time code does: a pair with a byte that is not ASCII or has no
// value there (a sign or a digit, then a digit), or whose symbol is 0, gives
// none. Returns the end of the symbols at out. Kept out of the kernels'
// loops over digits, which it would crowd.
[[gnu::noinline]] inline char* decodeAnyPairs(const PairTables& tables, const unsigned char* bytes, std::size_t pairs,
                                              char* out) noexcept {
    const auto valueOf = [&](unsigned char byte) -> unsigned {
        return byte < 0x80 ? tables.valueOfByte[byte] : noValue;
    };
    for (std::size_t i = 0; i < 2 * pairs; i += 2) {
        const unsigned first = valueOf(bytes[i]);
        const unsigned second = valueOf(bytes[i + 1]);
        const char symbol = first <= minusValue && second <= 9 ? tables.symbolOfValue[pairIndex(first, second)] : '\0';
        *out = symbol;
        out += symbol != 0 ? 1 : 0;
    }
    return out;
}

}  // namespace vel::kernels

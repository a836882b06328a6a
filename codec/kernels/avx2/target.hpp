// The AVX2 kernel: 32 bytes at a time with the AVX2 instructions of x86-64
// processors since about 2013 (x86-64-v3: Intel Haswell and later, AMD Zen
// and later). AVX2 has no byte compress or expand and its byte shuffle stays
// within 16-byte lanes, so bytes are dropped by shuffles from small tables,
// eight at a time, and the layout is shuffled from the windows of its
// pattern. Its functions are compiled for these instructions alone (the
// rest of the program stays portable) and chosen at run time.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel.hpp"

#define VEL_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace vel::kernels::avx2Kernel {

const unsigned char* encodeAscii(const FoldedDigits& digits, const unsigned char* p, const unsigned char* end,
                                 char*& out) noexcept;
std::size_t layOut(const LayoutPattern& pattern, std::uint32_t& phase, const char* digits, std::size_t count,
                   char*& out) noexcept;
const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end, unsigned char*& kept) noexcept;
std::size_t decodePairs(const PairTables& tables, const unsigned char* bytes, std::size_t count, char*& out) noexcept;

// A 128-bit value in both lanes.
VEL_AVX2_TARGET inline __m256i bothLanes(const void* sixteenBytes) noexcept {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(sixteenBytes)));
}

// Two 128-bit values, low and high lane.
VEL_AVX2_TARGET inline __m256i lanes(const void* low, const void* high) noexcept {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(high)), 1);
}

// A table of 64 or 128 bytes as its 16-byte quarters, each in both lanes.
struct Table64 {
    __m256i quarter[4];
};
struct Table128 {
    __m256i quarter[8];
};

VEL_AVX2_TARGET inline Table64 table64(const void* bytes) noexcept {
    const auto* b = static_cast<const unsigned char*>(bytes);
    return {{bothLanes(b), bothLanes(b + 16), bothLanes(b + 32), bothLanes(b + 48)}};
}

VEL_AVX2_TARGET inline Table128 table128(const void* bytes) noexcept {
    const auto* b = static_cast<const unsigned char*>(bytes);
    return {{bothLanes(b), bothLanes(b + 16), bothLanes(b + 32), bothLanes(b + 48), bothLanes(b + 64),
             bothLanes(b + 80), bothLanes(b + 96), bothLanes(b + 112)}};
}

// Looks up each byte of index in four quarters from the first: bits 0 to 3
// pick a byte of a quarter, bits 4 and 5 the quarter; bit 7 must be clear.
VEL_AVX2_TARGET inline __m256i lookUp4(const __m256i* quarter, __m256i index) noexcept {
    // Bits 4 and 5 moved to the top, where the blends look.
    const __m256i bit4 = _mm256_slli_epi16(index, 3);
    const __m256i bit5 = _mm256_slli_epi16(index, 2);
    const __m256i low =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(quarter[0], index), _mm256_shuffle_epi8(quarter[1], index), bit4);
    const __m256i high =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(quarter[2], index), _mm256_shuffle_epi8(quarter[3], index), bit4);
    return _mm256_blendv_epi8(low, high, bit5);
}

VEL_AVX2_TARGET inline __m256i lookUp(const Table64& table, __m256i index) noexcept {
    return lookUp4(table.quarter, index);
}

// The same with bit 6 picking the half of the table.
VEL_AVX2_TARGET inline __m256i lookUp(const Table128& table, __m256i index) noexcept {
    return _mm256_blendv_epi8(lookUp4(table.quarter, index), lookUp4(table.quarter + 4, index),
                              _mm256_slli_epi16(index, 1));
}

}  // namespace vel::kernels::avx2Kernel

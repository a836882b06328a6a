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
#include "x86_features.hpp"

#define VEL_AVX2_TARGET __attribute__((target(VEL_AVX2_FEATURES)))
#define VEL_KERNEL_TARGET VEL_AVX2_TARGET

namespace vel::kernels::avx2Kernel {

MakeEncoder makeEncoder;

// A 128-bit value in both lanes.
VEL_AVX2_TARGET inline __m256i bothLanes(const void* sixteenBytes) noexcept {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(sixteenBytes)));
}

// Two 128-bit values, low and high lane.
VEL_AVX2_TARGET inline __m256i lanes(const void* low, const void* high) noexcept {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(high)), 1);
}

// The first 16 times `quarters` bytes of a table (3, 4 or 8 quarters), each
// quarter in both lanes.
template <std::size_t quarters>
struct Table {
    static_assert(quarters == 3 || quarters == 4 || quarters == 8);
    __m256i quarter[quarters];
};

template <std::size_t quarters>
VEL_AVX2_TARGET inline Table<quarters> tableOf(const void* bytes) noexcept {
    Table<quarters> table{};
    for (std::size_t q = 0; q < quarters; ++q) {
        table.quarter[q] = bothLanes(static_cast<const unsigned char*>(bytes) + 16 * q);
    }
    return table;
}

// Looks up each byte of index in the table: bits 0 to 3 pick a byte of a
// quarter, bits 4 to 6 the quarter (blends look at the top bit, where a
// shift moves each of them); bit 7 must be clear, and an index beyond the
// quarters gives any of their bytes.
template <std::size_t quarters>
VEL_AVX2_TARGET inline __m256i lookUp(const Table<quarters>& table, __m256i index) noexcept {
    const auto pick = [&](std::size_t q) VEL_AVX2_TARGET { return _mm256_shuffle_epi8(table.quarter[q], index); };
    const __m256i bit4 = _mm256_slli_epi16(index, 3);
    const __m256i bit5 = _mm256_slli_epi16(index, 2);
    const __m256i low = _mm256_blendv_epi8(pick(0), pick(1), bit4);
    if constexpr (quarters == 3) {
        return _mm256_blendv_epi8(low, pick(2), bit5);
    } else {
        const __m256i lowHalf = _mm256_blendv_epi8(low, _mm256_blendv_epi8(pick(2), pick(3), bit4), bit5);
        if constexpr (quarters == 4) {
            return lowHalf;
        } else {
            const __m256i high = _mm256_blendv_epi8(_mm256_blendv_epi8(pick(4), pick(5), bit4),
                                                    _mm256_blendv_epi8(pick(6), pick(7), bit4), bit5);
            return _mm256_blendv_epi8(lowHalf, high, _mm256_slli_epi16(index, 1));
        }
    }
}

}  // namespace vel::kernels::avx2Kernel

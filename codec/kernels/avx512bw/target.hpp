// The AVX-512BW kernel: 64 bytes at a time with the AVX-512 instructions of
// the x86-64 processors that have the byte and word instructions (BW, with
// F and VL) but not the byte permutes and compresses (VBMI, VBMI2): Intel
// Skylake-SP, Cascade Lake and Cooper Lake servers, and Skylake-X. Its byte
// shuffle stays within 16-byte lanes, as AVX2's, so bytes are dropped and
// laid out by shuffles from tables, as the AVX2 kernel does, in registers
// twice as wide; the 64-entry look-ups are four shuffles joined by mask
// registers. Its functions are compiled for these instructions alone (the
// rest of the program stays portable) and chosen at run time.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "kernel.hpp"
#include "x86_features.hpp"

#define VEL_AVX512BW_TARGET __attribute__((target(VEL_AVX512BW_FEATURES)))
#define VEL_KERNEL_TARGET VEL_AVX512BW_TARGET

namespace vel::kernels::avx512bwKernel {

MakeEncoder makeEncoder;

// The forms with a zero mask of the intrinsics that take the undefined
// value of a register as the source of unmasked elements, of which GCC 12
// warns once they are inlined: with every element kept they are the same
// instruction.
inline constexpr __mmask16 allWords = 0xFFFF;
inline constexpr __mmask8 allQuadwords = 0xFF;
inline constexpr __mmask8 allOfLane = 0xF;

// Lane n of 64 bytes.
template <int n>
VEL_AVX512BW_TARGET inline __m128i lane(__m512i bytes) noexcept {
    return _mm512_maskz_extracti32x4_epi32(allOfLane, bytes, n);
}

// Four 128-bit values, one per lane, the first in the lowest.
VEL_AVX512BW_TARGET inline __m512i lanes(const void* l0, const void* l1, const void* l2, const void* l3) noexcept {
    const auto load = [](const void* bytes)
                          VEL_AVX512BW_TARGET { return _mm_loadu_si128(static_cast<const __m128i*>(bytes)); };
    const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(load(l0)), load(l1), 1);
    const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(load(l2)), load(l3), 1);
    return _mm512_maskz_inserti64x4(allQuadwords, _mm512_castsi256_si512(low), high, 1);
}

// A 128-bit value in every lane.
VEL_AVX512BW_TARGET inline __m512i everyLane(const void* sixteenBytes) noexcept {
    return _mm512_maskz_broadcast_i32x4(allWords, _mm_loadu_si128(static_cast<const __m128i*>(sixteenBytes)));
}

}  // namespace vel::kernels::avx512bwKernel

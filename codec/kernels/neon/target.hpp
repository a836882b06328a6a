// The NEON kernel: 64 bytes at a time, as four 16-byte registers, with the
// Advanced SIMD instructions that every aarch64 processor has (ARM servers,
// Apple machines, the Raspberry Pi 3 and later). Its table look-ups take up
// to 64 bytes of table at once (TBL with four registers) and give 0 for an
// index beyond them, but like AVX2 it has no byte compress or expand: bytes
// are dropped eight at a time by look-ups from small tables, and the layout
// is looked up from the windows of its pattern. Little-endian only: masks
// are moved between vectors and 64-bit words byte by byte.
#pragma once

#if !defined(__aarch64__) || !defined(__ARM_NEON) || !defined(__BYTE_ORDER__) || \
    __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the neon kernel is built for little-endian aarch64 only"
#endif

#include <arm_neon.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel.hpp"

// Advanced SIMD is part of the architecture: no target attribute.
#define VEL_KERNEL_TARGET

namespace vel::kernels::neonKernel {

MakeEncoder makeEncoder;

// The flags of 64 bytes (each all ones or zero), eight to a byte: byte i of
// the result holds those of bytes 8i to 8i + 7 of the four registers taken
// one after the other, byte 8i + j in bit j. Three rounds of pairwise
// additions of the flags' weights.
inline std::uint64_t flagBits(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d) noexcept {
    const uint8x16_t weights = vreinterpretq_u8_u64(vdupq_n_u64(0x8040201008040201ULL));
    const uint8x16_t ab = vpaddq_u8(vandq_u8(a, weights), vandq_u8(b, weights));
    const uint8x16_t cd = vpaddq_u8(vandq_u8(c, weights), vandq_u8(d, weights));
    const uint8x16_t quarters = vpaddq_u8(ab, cd);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(quarters, quarters)), 0);
}

// How many bits each byte of a word has set, in that byte.
inline std::uint64_t bitCounts(std::uint64_t bits) noexcept {
    return vget_lane_u64(vreinterpret_u64_u8(vcnt_u8(vcreate_u8(bits))), 0);
}

// Whether a byte of the 64 is above 0x7F.
inline bool anyAbove7F(const uint8x16x4_t& bytes) noexcept {
    return vmaxvq_u8(vorrq_u8(vorrq_u8(bytes.val[0], bytes.val[1]), vorrq_u8(bytes.val[2], bytes.val[3]))) >= 0x80;
}

// 64 bytes of a table, for TBL and TBX.
inline uint8x16x4_t table64(const void* bytes) noexcept {
    return vld1q_u8_x4(static_cast<const std::uint8_t*>(bytes));
}

}  // namespace vel::kernels::neonKernel

// The encoder's functions of the NEON kernel.
#include <cstdint>
#include <memory>

#include "target.hpp"
// (target.hpp first)
#include "driver.hpp"
#include "pattern.hpp"
#include "shuffles.hpp"

namespace vel::kernels::neonKernel {
namespace {

// Stores the digits of eight bytes, first and second digit in turn, those of
// the bytes whose bit is set in kept at the front; advances out past them.
inline void storePairs(uint8x16_t pairs, std::uint64_t kept, std::uint64_t count, char*& out) noexcept {
    vst1q_u8(reinterpret_cast<std::uint8_t*>(out), vqtbl1q_u8(pairs, vld1q_u8(shuffles::keepPairs[kept].data())));
    out += 2 * count;
}

// The look-ups of the encoder, loaded once per call.
struct EncodeTables {
    uint8x16x4_t firstDigit;
    uint8x16x4_t secondDigit;
};

struct EncodeOps {
    static constexpr std::size_t block = 64;

    static EncodeTables tables(const FoldedDigits& digits) noexcept {
        static_assert(sizeof digits.first == 64 && sizeof digits.second == 64);
        return {table64(digits.first.data()), table64(digits.second.data())};
    }

    static bool encodeBlock(const EncodeTables& tables, const unsigned char* p, const unsigned char* /*end*/,
                            char*& o) noexcept {
        const uint8x16_t bit5 = vdupq_n_u8(0x20);
        const uint8x16_t place = vdupq_n_u8(0x3F);
        const uint8x16x4_t bytes = vld1q_u8_x4(p);
        if (anyAbove7F(bytes)) {
            return false;
        }
        uint8x16x4_t first;
        uint8x16x4_t second;
        uint8x16x4_t keep;
        for (unsigned i = 0; i < 4; ++i) {
            // Folded: bit 5 cleared where bit 6 is set (lower case to upper),
            // then the low six bits. Bytes below 0x20 share their places with
            // letters and are rejected by the comparison.
            const uint8x16_t b = bytes.val[i];
            const uint8x16_t folded = vandq_u8(vbicq_u8(b, vandq_u8(vshrq_n_u8(b, 1), bit5)), place);
            first.val[i] = vqtbl4q_u8(tables.firstDigit, folded);
            second.val[i] = vqtbl4q_u8(tables.secondDigit, folded);
            keep.val[i] = vandq_u8(vcgeq_u8(b, bit5), vcgeq_s8(vreinterpretq_s8_u8(first.val[i]), vdupq_n_s8(0)));
        }
        const std::uint64_t kept = flagBits(keep.val[0], keep.val[1], keep.val[2], keep.val[3]);
        const std::uint64_t counts = bitCounts(kept);
        for (unsigned i = 0; i < 4; ++i) {
            // The digits of the first eight bytes of the register, then of
            // the second eight.
            storePairs(vzip1q_u8(first.val[i], second.val[i]), kept >> (16 * i) & 0xFF, counts >> (16 * i) & 0xFF, o);
            storePairs(vzip2q_u8(first.val[i], second.val[i]), kept >> (16 * i + 8) & 0xFF,
                       counts >> (16 * i + 8) & 0xFF, o);
        }
        return true;
    }

    static void layOutBlock(const PatternTables& pattern, std::uint32_t place, const char* d, char* o) noexcept {
        static_assert(windowSize == 16 && windowSeparator == 0x80,
                      "a window is a register, a separator a byte that the look-up leaves as it was");
        const uint8x16_t ascii = vdupq_n_u8(0x7F);
        // The digits of each window of 16 bytes in 16 bits, and (the counts
        // multiplied) the digits before each window.
        const std::uint64_t counts =
            vget_lane_u64(vreinterpret_u64_u16(vpaddl_u8(vcnt_u8(vcreate_u8(pattern.masks.digitMask[place])))), 0);
        const std::uint64_t before = counts * 0x0001000100010000ULL;
        for (unsigned w = 0; w < 4; ++w) {
            // A digit's place holds its index among the window's digits; a
            // separator's place is beyond every index, so the look-up keeps
            // what is there: the separator, its mark cleared.
            const uint8x16_t window = vld1q_u8(pattern.windows.windows[place + windowSize * w].data());
            const uint8x16_t windowDigits =
                vld1q_u8(reinterpret_cast<const std::uint8_t*>(d + (before >> (16 * w) & 0xFFFF)));
            vst1q_u8(reinterpret_cast<std::uint8_t*>(o + windowSize * w),
                     vqtbx1q_u8(vandq_u8(window, ascii), windowDigits, window));
        }
    }
};

}  // namespace

std::unique_ptr<EncoderPart> makeEncoder(const FoldedDigits& digits, const LayoutPlaces& layout) {
    return makeEncoderOf<EncodeOps>(digits, layout);
}

}  // namespace vel::kernels::neonKernel

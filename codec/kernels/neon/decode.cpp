// The decoder's functions of the NEON kernel.
#include <array>
#include <cstdint>
#include <memory>

#include "target.hpp"
// (target.hpp first)
#include "driver.hpp"
#include "shuffles.hpp"

namespace vel::kernels {
namespace neonKernel {
namespace {

// Stores the bytes of the 16 in bytes whose flag is set in the 16 bits of
// kept from bit `at` on, in order, at out (up to eight bytes past them may
// be written); counts holds the number of flags set in each eight.
template <typename Byte>
void storeKept(uint8x16_t bytes, std::uint64_t kept, std::uint64_t counts, unsigned at, Byte*& out) noexcept {
    auto* o = reinterpret_cast<std::uint8_t*>(out);
    vst1_u8(o, vtbl1_u8(vget_low_u8(bytes), vld1_u8(shuffles::keepEight[kept >> at & 0xFF].data())));
    o += counts >> at & 0xFF;
    vst1_u8(o, vtbl1_u8(vget_high_u8(bytes), vld1_u8(shuffles::keepEight[kept >> (at + 8) & 0xFF].data())));
    o += counts >> (at + 8) & 0xFF;
    out = reinterpret_cast<Byte*>(o);
}

// 128 bytes of a table, looked up by TBL in the first 64 and TBX in the
// rest; an index from 0x80 on leaves `none`.
struct Table128 {
    uint8x16x4_t low;
    uint8x16x4_t high;
};

Table128 table128(const void* bytes) noexcept {
    return {table64(bytes), table64(static_cast<const std::uint8_t*>(bytes) + 64)};
}

uint8x16_t lookUp(const Table128& table, uint8x16_t index, uint8x16_t none) noexcept {
    return vqtbx4q_u8(vqtbx4q_u8(none, table.low, index), table.high, vsubq_u8(index, vdupq_n_u8(64)));
}

// pairIndex as one multiply-add: ten times the first value and the second.
static_assert(pairIndex(1, 0) == 10 && pairIndex(0, 1) == 1);
constexpr std::uint8_t firstWeight = 10;

// Decodes 64 bytes of any kind: each pair's values looked up; a pair with a
// byte that is not ASCII or has no value there, or whose symbol is 0, gives
// no symbol. Kept out of the loop over digits, which it would crowd.
static_assert(noValue > minusValue && minusValue > plusValue && plusValue > 9);
__attribute__((noinline)) char* decodeAnyPairs(const PairTables& tables, const unsigned char* bytes,
                                               char* out) noexcept {
    const Table128 valueOf = table128(tables.valueOfByte.data());
    const Table128 symbolOf = table128(tables.symbolOfValue.data());
    const uint8x16_t none = vdupq_n_u8(noValue);
    const uint8x16_t weight = vdupq_n_u8(firstWeight);
    std::array<uint8x16_t, 2> symbols{};
    std::array<uint8x16_t, 2> keep{};
    for (std::size_t half = 0; half < 2; ++half) {
        const uint8x16x2_t pairs = vld2q_u8(bytes + 32 * half);
        const uint8x16_t first = lookUp(valueOf, pairs.val[0], none);
        const uint8x16_t second = lookUp(valueOf, pairs.val[1], none);
        symbols[half] = lookUp(symbolOf, vmlaq_u8(second, first, weight), vdupq_n_u8(0));
        keep[half] = vandq_u8(vandq_u8(vcleq_u8(first, vdupq_n_u8(minusValue)), vcleq_u8(second, vdupq_n_u8(9))),
                              vtstq_u8(symbols[half], symbols[half]));
    }
    const std::uint64_t kept = flagBits(keep[0], keep[1], keep[0], keep[1]);
    const std::uint64_t counts = bitCounts(kept);
    storeKept(symbols[0], kept, counts, 0, out);
    storeKept(symbols[1], kept, counts, 16, out);
    return out;
}

struct DecodeOps {
    static constexpr std::size_t block = 64;

    static const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end,
                                          unsigned char*& kept) noexcept {
        const uint8x16_t white = vld1q_u8(shuffles::whiteByLowNibble.data());
        const uint8x16_t lowNibble = vdupq_n_u8(0x0F);
        unsigned char* k = kept;
        while (end - p >= 64) {
            const uint8x16x4_t bytes = vld1q_u8_x4(p);
            if (anyAbove7F(bytes)) {
                break;
            }
            uint8x16x4_t keep;
            for (unsigned i = 0; i < 4; ++i) {
                const uint8x16_t b = bytes.val[i];
                keep.val[i] = vmvnq_u8(vceqq_u8(vqtbl1q_u8(white, vandq_u8(b, lowNibble)), b));
            }
            const std::uint64_t keptBits = flagBits(keep.val[0], keep.val[1], keep.val[2], keep.val[3]);
            const std::uint64_t counts = bitCounts(keptBits);
            for (unsigned i = 0; i < 4; ++i) {
                storeKept(bytes.val[i], keptBits, counts, 16 * i, k);
            }
            p += 64;
        }
        kept = k;
        return p;
    }

    static std::size_t decodePairs(const PairTables& tables, const unsigned char* bytes, std::size_t count, char*& out,
                                   bool /*digitsFrom64*/) noexcept {
        static_assert(sizeof tables.valueOfByte == 128 && sizeof tables.symbolOfValue == 128);
        // Pairs of digits are looked up by their number, brought below 64 by one
        // step down: the symbols of the first 64 places are enough.
        static_assert(digitPairCycle <= 64 && pairIndex(9, 9) < digitPairCycle + 64);
        const uint8x16x4_t symbolOfDigits = table64(tables.symbolOfValue.data());
        const uint8x16_t cycle = vdupq_n_u8(static_cast<std::uint8_t>(digitPairCycle));
        const uint8x16_t zeros = vdupq_n_u8('0');
        const uint8x16_t weight = vdupq_n_u8(firstWeight);
        char* o = out;
        std::size_t used = 0;
        while (count - used >= 64) {
            // The first bytes of 32 pairs and their second bytes, as digits.
            const uint8x16x2_t low = vld2q_u8(bytes + used);
            const uint8x16x2_t high = vld2q_u8(bytes + used + 32);
            const std::array<uint8x16_t, 4> values = {vsubq_u8(low.val[0], zeros), vsubq_u8(low.val[1], zeros),
                                                      vsubq_u8(high.val[0], zeros), vsubq_u8(high.val[1], zeros)};
            if (vmaxvq_u8(vmaxq_u8(vmaxq_u8(values[0], values[1]), vmaxq_u8(values[2], values[3]))) <= 9) {
                // Only digits, as in code text: 32 pairs, each with a symbol.
                // (A number below the cycle stays: the step down wraps round.)
                for (std::size_t half = 0; half < 2; ++half) {
                    uint8x16_t numbers = vmlaq_u8(values[2 * half + 1], values[2 * half], weight);
                    numbers = vminq_u8(numbers, vsubq_u8(numbers, cycle));
                    vst1q_u8(reinterpret_cast<std::uint8_t*>(o), vqtbl4q_u8(symbolOfDigits, numbers));
                    o += 16;
                }
                used += 64;
                continue;
            }
            o = decodeAnyPairs(tables, bytes + used, o);
            used += 64;
        }
        out = o;
        return used;
    }
};

}  // namespace
}  // namespace neonKernel

// Advanced SIMD is part of every aarch64 processor.
extern const Kernel neon{"neon", []() noexcept { return true; }, neonKernel::makeEncoder,
                         makeDecoderOf<neonKernel::DecodeOps>};

}  // namespace vel::kernels

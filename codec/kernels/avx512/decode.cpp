// The decoder's functions of the AVX-512 kernel.
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <memory>

#include "target.hpp"
// (target.hpp first)
#include "driver.hpp"
#include "whitespace.hpp"

namespace vel::kernels {
namespace avx512Kernel {
namespace {

constexpr std::uint64_t evenBits = 0x5555555555555555ULL;

// Indices that gather the even bytes of 64 into the first 32.
constexpr std::array<std::uint8_t, 64> evenBytes = [] {
    std::array<std::uint8_t, 64> index{};
    for (unsigned i = 0; i < 64; ++i) {
        index[i] = static_cast<std::uint8_t>(2 * i % 64);
    }
    return index;
}();

struct DecodeOps {
    static constexpr std::size_t block = 64;

    VEL_AVX512_TARGET static const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end,
                                                            unsigned char*& kept) noexcept {
        const __m512i whiteBits = _mm512_set1_epi64(static_cast<std::int64_t>(whitespace::asciiWhiteSpaceBits));
        const __m512i last = _mm512_set1_epi8(0x3F);
        unsigned char* k = kept;
        while (end - p >= 64) {
            const __m512i bytes = _mm512_loadu_si512(p);
            if (_mm512_movepi8_mask(bytes) != 0) {
                break;
            }
            // Bytes from 0x3F on become 0x3F, which is not white space; the
            // bit test uses the low six bits.
            const __mmask64 keep = ~_mm512_bitshuffle_epi64_mask(whiteBits, _mm512_min_epu8(bytes, last));
            _mm512_storeu_si512(k, _mm512_maskz_compress_epi8(keep, bytes));
            k += _mm_popcnt_u64(keep);
            p += 64;
        }
        kept = k;
        return p;
    }

    VEL_AVX512_TARGET static std::size_t decodePairs(const PairTables& tables, const unsigned char* bytes,
                                                     std::size_t count, char*& out, bool /*digitsFrom64*/) noexcept {
        const __m512i valueLow = _mm512_loadu_si512(tables.valueOfByte.data());
        const __m512i valueHigh = _mm512_loadu_si512(tables.valueOfByte.data() + 64);
        const __m512i symbolLow = _mm512_loadu_si512(tables.symbolOfValue.data());
        const __m512i symbolHigh = _mm512_loadu_si512(tables.symbolOfValue.data() + 64);
        // The largest value of the first byte of a pair and of the second (a
        // digit), and their weights in pairIndex.
        static_assert(minusValue > plusValue && pairIndex(1, 0) == 10 && pairIndex(0, 1) == 1);
        const __m512i largest = _mm512_set1_epi16(static_cast<short>(9 << 8 | minusValue));
        const __m512i weights = _mm512_set1_epi16(static_cast<short>(1 << 8 | 10));
        const __m512i zeros = _mm512_set1_epi8('0');
        const __m512i nines = _mm512_set1_epi8(9);
        const __m512i evens = _mm512_loadu_si512(evenBytes.data());
        // Quadwords of two packed blocks back in order: those of the first block
        // are the even ones.
        const __m512i blockOrder = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
        char* o = out;
        std::size_t used = 0;
        for (; count - used >= 64; used += 64) {
            if (count - used >= 128) {
                // Two blocks of only digits, as in code text: 64 pairs, each with a
                // symbol, looked up at once.
                const __m512i first = _mm512_sub_epi8(_mm512_loadu_si512(bytes + used), zeros);
                const __m512i second = _mm512_sub_epi8(_mm512_loadu_si512(bytes + used + 64), zeros);
                if ((_mm512_cmple_epu8_mask(first, nines) & _mm512_cmple_epu8_mask(second, nines)) == ~__mmask64{0}) {
                    const __m512i indices = _mm512_packus_epi16(_mm512_maddubs_epi16(first, weights),
                                                                _mm512_maddubs_epi16(second, weights));
                    const __m512i symbols = _mm512_permutex2var_epi8(symbolLow, indices, symbolHigh);
                    _mm512_storeu_si512(o, _mm512_maskz_permutexvar_epi64(0xFF, blockOrder, symbols));
                    o += 64;
                    used += 64;  // and 64 more
                    continue;
                }
            }
            const __m512i pairs = _mm512_loadu_si512(bytes + used);
            const __m512i digits = _mm512_sub_epi8(pairs, zeros);
            if (_mm512_cmple_epu8_mask(digits, nines) == ~__mmask64{0}) {
                // Only digits, as in code text: 32 pairs, each with a symbol.
                const __m512i symbols =
                    _mm512_permutex2var_epi8(symbolLow, _mm512_maddubs_epi16(digits, weights), symbolHigh);
                _mm512_storeu_si512(o, _mm512_maskz_permutexvar_epi8(0xFFFFFFFF, evens, symbols));
                o += 32;
                continue;
            }
            const __m512i values = _mm512_permutex2var_epi8(valueLow, pairs, valueHigh);
            const std::uint64_t bad =
                _mm512_movepi8_mask(pairs) | _mm512_cmpgt_epu8_mask(values, largest);  // not ASCII, or no value there
            // Each pair's index in its low byte, its symbol in the even byte.
            const __m512i symbols =
                _mm512_permutex2var_epi8(symbolLow, _mm512_maddubs_epi16(values, weights), symbolHigh);
            const std::uint64_t keep = ~(bad | (bad >> 1)) & evenBits;
            _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(keep, symbols));
            o += _mm_popcnt_u64(keep);
        }
        out = o;
        return used;
    }
};

}  // namespace
}  // namespace avx512Kernel

extern const Kernel avx512 =
    x86::kernel<x86::avx512Needs>("avx512", avx512Kernel::makeEncoder, makeDecoderOf<avx512Kernel::DecodeOps>);

}  // namespace vel::kernels

// The encoder's functions of the AVX-512 kernel.
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <memory>

#include "target.hpp"
// (target.hpp first)
#include "driver.hpp"
#include "pattern.hpp"

namespace vel::kernels::avx512Kernel {
namespace {

// Indices that order 64 bytes so that interleaving the low and the high
// halves of each 128-bit lane (unpacklo/unpackhi) gives pairs for the bytes
// 0 to 31 and 32 to 63 in order.
constexpr std::array<std::uint8_t, 64> lanePairOrder = [] {
    std::array<std::uint8_t, 64> index{};
    for (unsigned lane = 0; lane < 4; ++lane) {
        for (unsigned i = 0; i < 8; ++i) {
            index[16 * lane + i] = static_cast<std::uint8_t>(8 * lane + i);
            index[16 * lane + 8 + i] = static_cast<std::uint8_t>(32 + 8 * lane + i);
        }
    }
    return index;
}();

constexpr __mmask64 allBytes = ~__mmask64{0};

// The look-ups of the encoder, loaded once per call.
struct EncodeTables {
    __m512i firstDigit;
    __m512i secondDigit;
    __m512i order;
};

struct EncodeOps {
    static constexpr std::size_t block = 64;

    VEL_AVX512_TARGET static EncodeTables tables(const FoldedDigits& digits) noexcept {
        return {_mm512_loadu_si512(digits.first.data()), _mm512_loadu_si512(digits.second.data()),
                _mm512_loadu_si512(lanePairOrder.data())};
    }

    // Up to 128 bytes written from o.
    VEL_AVX512_TARGET static bool encodeBlock(const EncodeTables& tables, const unsigned char* p,
                                              const unsigned char* /*end*/, char*& o) noexcept {
        const __m512i bit5 = _mm512_set1_epi8(0x20);
        const __m512i bytes = _mm512_loadu_si512(p);
        if (_mm512_movepi8_mask(bytes) != 0) {
            return false;
        }
        // Folded: bit 5 cleared where bit 6 is set (lower case to upper).
        // The look-ups use the low six bits; bytes below 0x20 share their
        // places with letters and are rejected by the comparison.
        const __m512i folded = _mm512_ternarylogic_epi32(bytes, _mm512_srli_epi16(bytes, 1), bit5, 0x70);
        const __mmask64 keep =
            ~(_mm512_movepi8_mask(_mm512_maskz_permutexvar_epi8(allBytes, folded, tables.firstDigit)) |
              _mm512_cmplt_epu8_mask(bytes, bit5));
        // The bytes with a code, in order, then their digits.
        const __m512i kept =
            _mm512_maskz_permutexvar_epi8(allBytes, tables.order, _mm512_maskz_compress_epi8(keep, folded));
        const __m512i first = _mm512_maskz_permutexvar_epi8(allBytes, kept, tables.firstDigit);
        const __m512i second = _mm512_maskz_permutexvar_epi8(allBytes, kept, tables.secondDigit);
        _mm512_storeu_si512(o, _mm512_unpacklo_epi8(first, second));
        _mm512_storeu_si512(o + 64, _mm512_unpackhi_epi8(first, second));
        o += 2 * _mm_popcnt_u64(keep);
        return true;
    }

    // Lays out 64 bytes from place with the digits from d at o: the digits
    // expanded to their places, spaces and line feeds in the others.
    VEL_AVX512_TARGET static void layOutBlock(const PatternTables& pattern, std::uint32_t place, const char* d,
                                              char* o) noexcept {
        // The masks go straight from memory to mask registers.
        // (The intrinsic takes a pointer to non-const; it only reads.)
        const __mmask64 digitMask = _load_mask64(const_cast<__mmask64*>(&pattern.masks.digitMask[place]));
        const __mmask64 lineFeedMask = _load_mask64(const_cast<__mmask64*>(&pattern.masks.lineFeedMask[place]));
        __m512i next = _mm512_loadu_si512(d);
        asm("" : "+v"(next));  // keeps the load apart: expanding straight from memory is slower
        __m512i chunk = _mm512_mask_expand_epi8(_mm512_set1_epi8(' '), digitMask, next);
        chunk = _mm512_mask_mov_epi8(chunk, lineFeedMask, _mm512_set1_epi8('\n'));
        _mm512_storeu_si512(o, chunk);
    }
};

}  // namespace

std::unique_ptr<EncoderPart> makeEncoder(const FoldedDigits& digits, const LayoutPlaces& layout) {
    return makeEncoderOf<EncodeOps>(digits, layout);
}

}  // namespace vel::kernels::avx512Kernel

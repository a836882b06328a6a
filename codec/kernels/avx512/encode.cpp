// The encoder's functions of the AVX-512 kernel.
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <memory>

#include "pattern.hpp"
#include "target.hpp"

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

VEL_AVX512_TARGET
const unsigned char* encodeAscii(const FoldedDigits& digits, const unsigned char* p, const unsigned char* end,
                                 char*& out) noexcept {
    const __m512i firstDigit = _mm512_loadu_si512(digits.first.data());
    const __m512i secondDigit = _mm512_loadu_si512(digits.second.data());
    const __m512i order = _mm512_loadu_si512(lanePairOrder.data());
    const __m512i bit5 = _mm512_set1_epi8(0x20);
    char* o = out;
    while (end - p >= 64) {
        const __m512i bytes = _mm512_loadu_si512(p);
        if (_mm512_movepi8_mask(bytes) != 0) {
            break;
        }
        // Folded: bit 5 cleared where bit 6 is set (lower case to upper).
        // The look-ups use the low six bits; bytes below 0x20 share their
        // places with letters and are rejected by the comparison.
        const __m512i folded = _mm512_ternarylogic_epi32(bytes, _mm512_srli_epi16(bytes, 1), bit5, 0x70);
        const __mmask64 keep = ~(_mm512_movepi8_mask(_mm512_maskz_permutexvar_epi8(allBytes, folded, firstDigit)) |
                                 _mm512_cmplt_epu8_mask(bytes, bit5));
        // The bytes with a code, in order, then their digits.
        const __m512i kept = _mm512_maskz_permutexvar_epi8(allBytes, order, _mm512_maskz_compress_epi8(keep, folded));
        const __m512i first = _mm512_maskz_permutexvar_epi8(allBytes, kept, firstDigit);
        const __m512i second = _mm512_maskz_permutexvar_epi8(allBytes, kept, secondDigit);
        _mm512_storeu_si512(o, _mm512_unpacklo_epi8(first, second));
        _mm512_storeu_si512(o + 64, _mm512_unpackhi_epi8(first, second));
        o += 2 * _mm_popcnt_u64(keep);
        p += 64;
    }
    out = o;
    return p;
}

VEL_AVX512_TARGET
std::size_t layOut(const PatternMasks& pattern, std::uint32_t& phase, const char* digits, std::size_t count,
                   char*& out) noexcept {
    const __m512i spaces = _mm512_set1_epi8(' ');
    const __m512i lineFeeds = _mm512_set1_epi8('\n');
    PatternWalk walk(pattern, phase);
    const char* d = digits;
    char* o = out;
    std::size_t left = count;
    while (left >= 64) {
        const std::uint32_t place = walk.place;
        // The masks go straight from memory to mask registers.
        // (The intrinsic takes a pointer to non-const; it only reads.)
        const __mmask64 digitMask = _load_mask64(const_cast<__mmask64*>(&pattern.digitMask[place]));
        const __mmask64 lineFeedMask = _load_mask64(const_cast<__mmask64*>(&pattern.lineFeedMask[place]));
        __m512i next = _mm512_loadu_si512(d);
        asm("" : "+v"(next));  // keeps the load apart: expanding straight from memory is slower
        __m512i chunk = _mm512_mask_expand_epi8(spaces, digitMask, next);
        chunk = _mm512_mask_mov_epi8(chunk, lineFeedMask, lineFeeds);
        _mm512_storeu_si512(o, chunk);
        walk.next(d, left, o);
    }
    phase = walk.place;
    out = o;
    return count - left;
}

class Encoder final : public EncoderPart {
public:
    Encoder(const FoldedDigits& digits, const LayoutPlaces& layout) : digits_(digits), masks_(layout) {}

    VEL_AVX512_TARGET const unsigned char* encodeAscii(const unsigned char* p, const unsigned char* end,
                                                       char*& out) noexcept override {
        return avx512Kernel::encodeAscii(digits_, p, end, out);
    }

    VEL_AVX512_TARGET std::size_t layOut(std::uint32_t& phase, const char* digits, std::size_t count,
                                         char*& out) noexcept override {
        return avx512Kernel::layOut(masks_, phase, digits, count, out);
    }

private:
    const FoldedDigits& digits_;
    PatternMasks masks_;
};

}  // namespace

std::unique_ptr<EncoderPart> makeEncoder(const FoldedDigits& digits, const LayoutPlaces& layout) {
    return std::make_unique<Encoder>(digits, layout);
}

}  // namespace vel::kernels::avx512Kernel

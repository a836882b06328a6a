/*
 * Turns ASCII text into digit pairs and lays digits out with separators, 64 bytes per step, using
 * AVX-512. The first function reads the encoder's tables and changes only the output; the second
 * also moves the encoder's phase, which carries the place in the pattern from one call to the
 * next. Both take full blocks only and report how far they came, so a shorter remainder is left to
 * the caller.
 */
#include "velpack/vectors.hpp"

#if VEL_VECTOR_PATHS
#include <immintrin.h>

#include <array>
#include <cstdint>

namespace velpack::vectors {
namespace {

// Indices that interleave the first and second digits (two tables of 64
// bytes) of 32 consecutive input bytes from `from` on.
constexpr std::array<std::uint8_t, 64> interleave(unsigned from) {
    std::array<std::uint8_t, 64> index{};
    for (unsigned i = 0; i < 64; ++i) {
        // Indices from 64 up select from the second table: with from 32, the sequence starts 32,
        // 96, 33, 97.
        index[i] = static_cast<std::uint8_t>((i % 2 == 0 ? 0 : 64) + from + i / 2);
    }
    return index;
}

constexpr std::array<std::uint8_t, 64> lowerHalf = interleave(0);
constexpr std::array<std::uint8_t, 64> upperHalf = interleave(32);

}  // namespace

VEL_VECTOR_TARGET
const unsigned char* encodeAscii(const Encoder& encoder, const unsigned char* p, const unsigned char* end,
                                 char*& out) noexcept {
    const __m512i firstLow = _mm512_loadu_si512(encoder.firstDigit.data());
    const __m512i firstHigh = _mm512_loadu_si512(encoder.firstDigit.data() + 64);
    const __m512i secondLow = _mm512_loadu_si512(encoder.secondDigit.data());
    const __m512i secondHigh = _mm512_loadu_si512(encoder.secondDigit.data() + 64);
    const __m512i lower = _mm512_loadu_si512(lowerHalf.data());
    const __m512i upper = _mm512_loadu_si512(upperHalf.data());
    char* o = out;
    while (end - p >= 64) {
        const __m512i bytes = _mm512_loadu_si512(p);
        if (_mm512_movepi8_mask(bytes) != 0) {
            break;
        }
        // Table look-ups by the low seven bits: the digits of every byte.
        const __m512i first = _mm512_permutex2var_epi8(firstLow, bytes, firstHigh);
        const __m512i second = _mm512_permutex2var_epi8(secondLow, bytes, secondHigh);
        // A set high bit in the first digit marks a byte without a code, so the inverted sign mask
        // has a 1 for each pair to keep.
        const std::uint64_t keep = ~static_cast<std::uint64_t>(_mm512_movepi8_mask(first));
        // Digit pairs in input order; those of bytes without a code dropped.
        const __m512i pairsLower = _mm512_permutex2var_epi8(first, lower, second);
        const __m512i pairsUpper = _mm512_permutex2var_epi8(first, upper, second);
        const auto keepLower = static_cast<__mmask32>(keep);
        const auto keepUpper = static_cast<__mmask32>(keep >> 32);
        // The store writes all 64 bytes, but out moves only past the kept pairs, so the next store
        // overwrites the surplus.
        _mm512_storeu_si512(o, _mm512_maskz_compress_epi16(keepLower, pairsLower));
        o += 2 * _mm_popcnt_u32(keepLower);
        _mm512_storeu_si512(o, _mm512_maskz_compress_epi16(keepUpper, pairsUpper));
        o += 2 * _mm_popcnt_u32(keepUpper);
        p += 64;
    }
    out = o;
    return p;
}

VEL_VECTOR_TARGET
char* layOutChunks(Encoder& encoder, const char*& digits, std::size_t& count, char* out) noexcept {
    const __m512i spaces = _mm512_set1_epi8(' ');
    const __m512i lineFeeds = _mm512_set1_epi8('\n');
    const std::uint32_t period = encoder.period;
    const std::uint32_t step = encoder.phaseStep;
    std::uint32_t phase = encoder.phase;
    const char* d = digits;
    std::size_t left = count;
    // Each load reads 64 digits even though a chunk with separators uses fewer.
    while (left >= 64) {
        // The masks go straight from memory to mask registers.
        const __mmask64 digitMask = _load_mask64(&encoder.digitMask[phase]);
        const __mmask64 lineFeedMask = _load_mask64(&encoder.lineFeedMask[phase]);
        __m512i next = _mm512_loadu_si512(d);
        asm("" : "+v"(next));  // keeps the load apart: expanding straight from memory is slower
        __m512i chunk = _mm512_mask_expand_epi8(spaces, digitMask, next);
        chunk = _mm512_mask_mov_epi8(chunk, lineFeedMask, lineFeeds);
        _mm512_storeu_si512(out, chunk);
        // Digits not placed are loaded again next time: a pattern of two digits and a space uses
        // 43 from phase 0.
        const std::size_t used = encoder.chunkDigits[phase];
        d += used;
        left -= used;
        out += 64;
        phase += step;
        // Phase and step are both below period, so one subtraction is enough to wrap.
        phase = phase >= period ? phase - period : phase;
    }
    encoder.phase = phase;
    digits = d;
    count = left;
    return out;
}

}  // namespace velpack::vectors
#endif

// The decoder's functions of the AVX-512BW kernel.
#include <array>
#include <cstdint>
#include <memory>

#include "target.hpp"
// (target.hpp first)
#include "driver.hpp"
#include "keep_shuffles.hpp"
#include "pairs.hpp"
#include "period_lanes.hpp"
#include "regular_layout.hpp"
#include "shuffles.hpp"

namespace vel::kernels {
namespace avx512bwKernel {
namespace {

using shuffles::firstByte;
using shuffles::keepIndexMark;
using shuffles::KeepShuffles;

// The mask of the bytes of a block of ASCII that are not white space.
VEL_AVX512BW_TARGET inline std::uint64_t keptOf(__m512i white, __m512i bytes) noexcept {
    return _cvtmask64_u64(_mm512_cmpneq_epi8_mask(_mm512_shuffle_epi8(white, bytes), bytes));
}

// Keeps the bytes of a block whose bit is set in keep at k, 16 at a time,
// each widened and compressed; returns the new end (up to 16 bytes may be
// written past it).
VEL_AVX512BW_TARGET inline unsigned char* keepByCompress(const unsigned char* p, std::uint64_t keep,
                                                         unsigned char* k) noexcept {
    for (std::size_t lane = 0; lane < 4; ++lane) {
        const auto mask = static_cast<__mmask16>(keep >> (16 * lane));
        const __m512i wide =
            _mm512_maskz_cvtepu8_epi32(allWords, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(k),
                         _mm512_maskz_cvtepi32_epi8(allWords, _mm512_maskz_compress_epi32(mask, wide)));
        k += _mm_popcnt_u32(mask);
    }
    return k;
}

// Makes the shuffles of the four masks of a block and keeps its bytes
// without them (they may be another thread's to make), kept out of the loop.
__attribute__((noinline)) VEL_AVX512BW_TARGET unsigned char* keepWhileMaking(KeepShuffles& table,
                                                                             const unsigned char* p, std::uint64_t keep,
                                                                             unsigned char* k) noexcept {
    for (unsigned lane = 0; lane < 4; ++lane) {
        shuffles::makeKeepShuffle(table, static_cast<unsigned>(keep >> (16 * lane)) & 0xFFFFU);
    }
    return keepByCompress(p, keep, k);
}

VEL_AVX512BW_TARGET
const unsigned char* keepAscii(KeepShuffles* made, const unsigned char* p, const unsigned char* end,
                               unsigned char*& kept) noexcept {
    const __m512i white = everyLane(shuffles::whiteByLowNibble.data());
    unsigned char* k = kept;
    if (made == nullptr) {
        for (; end - p >= 64; p += 64) {
            const __m512i bytes = _mm512_loadu_si512(p);
            if (_mm512_movepi8_mask(bytes) != 0) {
                break;
            }
            k = keepByCompress(p, keptOf(white, bytes), k);
        }
        kept = k;
        return p;
    }
    // By the shuffle of each lane, made when its mask first turns up.
    for (; end - p >= 64; p += 64) {
        const __m512i bytes = _mm512_loadu_si512(p);
        if (_mm512_movepi8_mask(bytes) != 0) {
            break;
        }
        const std::uint64_t keep = keptOf(white, bytes);
        auto& s0 = made->shuffle[keep & 0xFFFFU];
        auto& s1 = made->shuffle[keep >> 16 & 0xFFFFU];
        auto& s2 = made->shuffle[keep >> 32 & 0xFFFFU];
        auto& s3 = made->shuffle[keep >> 48];
        // Every byte of a shuffle that is made has the mark; one test for all.
        if ((firstByte(s0) & firstByte(s1) & firstByte(s2) & firstByte(s3) & keepIndexMark) == 0) [[unlikely]] {
            k = keepWhileMaking(*made, p, keep, k);
            continue;
        }
        const __m512i kept64 = _mm512_shuffle_epi8(bytes, lanes(s0.data(), s1.data(), s2.data(), s3.data()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(k), lane<0>(kept64));
        k += _mm_popcnt_u32(static_cast<std::uint32_t>(keep & 0xFFFFU));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(k), lane<1>(kept64));
        k += _mm_popcnt_u32(static_cast<std::uint32_t>(keep >> 16 & 0xFFFFU));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(k), lane<2>(kept64));
        k += _mm_popcnt_u32(static_cast<std::uint32_t>(keep >> 32 & 0xFFFFU));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(k), lane<3>(kept64));
        k += _mm_popcnt_u64(keep >> 48);
    }
    kept = k;
    return p;
}

// digitsFrom64: the bytes from the 64th on are all digits (kept from periods
// of a regular layout), which need no test.
VEL_AVX512BW_TARGET
std::size_t decodePairs(const PairTables& tables, const unsigned char* bytes, std::size_t count, char*& out,
                        bool digitsFrom64) noexcept {
    static_assert(sizeof tables.symbolOfValue == 128);
    static_assert(digitPairCycle <= 48, "the symbols of a cycle fit in three quarters");
    static_assert(minusValue > plusValue && pairIndex(1, 0) == 10 && pairIndex(0, 1) == 1);
    const __m512i symbols0 = everyLane(tables.symbolOfValue.data());
    const __m512i symbols1 = everyLane(tables.symbolOfValue.data() + 16);
    const __m512i symbols2 = everyLane(tables.symbolOfValue.data() + 32);
    const __m512i cycle = _mm512_set1_epi8(static_cast<char>(digitPairCycle));
    const __m512i weights = _mm512_set1_epi16(static_cast<short>(1 << 8 | 10));
    const __m512i zeros = _mm512_set1_epi8('0');
    const __m512i nines = _mm512_set1_epi8(9);
    // Quadwords of two packed blocks back in order: those of the first block
    // are the even ones.
    const __m512i blockOrder = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
    const auto load = [&](std::size_t at)
                          VEL_AVX512BW_TARGET { return _mm512_sub_epi8(_mm512_loadu_si512(bytes + at), zeros); };
    // The symbols of the pairs of digits of two blocks (their numbers packed
    // lane by lane, so the quadwords of the two alternate). The symbols
    // repeat with the numbers, so two steps down bring each into the first
    // cycle, and a look-up of 48 entries finds it.
    const auto symbolsOf = [&](__m512i first, __m512i second) VEL_AVX512BW_TARGET {
        __m512i numbers =
            _mm512_packus_epi16(_mm512_maddubs_epi16(first, weights), _mm512_maddubs_epi16(second, weights));
        static_assert(pairIndex(9, 9) < 3 * digitPairCycle);
        numbers = _mm512_min_epu8(numbers, _mm512_sub_epi8(numbers, cycle));
        numbers = _mm512_min_epu8(numbers, _mm512_sub_epi8(numbers, cycle));
        const __mmask64 bit4 = _mm512_test_epi8_mask(numbers, _mm512_set1_epi8(0x10));
        const __mmask64 bit5 = _mm512_test_epi8_mask(numbers, _mm512_set1_epi8(0x20));
        __m512i symbols = _mm512_shuffle_epi8(symbols0, numbers);
        symbols = _mm512_mask_shuffle_epi8(symbols, bit4, symbols1, numbers);
        symbols = _mm512_mask_shuffle_epi8(symbols, bit5, symbols2, numbers);
        return symbols;
    };
    char* o = out;
    std::size_t used = 0;
    for (; count - used >= 64; used += 64) {
        if (count - used >= 128) {
            // Only digits, as in code text, in two blocks: 64 pairs, each
            // with a symbol (one test for both).
            const __m512i first = load(used);
            const __m512i second = load(used + 64);
            if ((digitsFrom64 && used >= 64) || _mm512_cmpgt_epu8_mask(_mm512_max_epu8(first, second), nines) == 0) {
                _mm512_storeu_si512(o,
                                    _mm512_maskz_permutexvar_epi64(allQuadwords, blockOrder, symbolsOf(first, second)));
                o += 64;
                used += 64;  // and 64 more
                continue;
            }
        }
        const __m512i digits = load(used);
        if (_mm512_cmpgt_epu8_mask(digits, nines) == 0) {
            const __m512i symbols = _mm512_maskz_permutexvar_epi64(allQuadwords, blockOrder, symbolsOf(digits, digits));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm512_maskz_extracti64x4_epi64(allOfLane, symbols, 0));
            o += 32;
        } else {
            o = decodeAnyPairs(tables, bytes + used, 32, o);
        }
    }
    out = o;
    return used;
}

// The vectors of the regular layout's checks (period_lanes.hpp).
struct Lanes {
    using Vector = __m512i;
    static constexpr std::size_t bytes = 64;

    VEL_AVX512BW_TARGET static __m512i load(const unsigned char* p) noexcept { return _mm512_loadu_si512(p); }
    VEL_AVX512BW_TARGET static __m512i held(const unsigned char* aligned) noexcept {
        return _mm512_load_si512(aligned);
    }
    VEL_AVX512BW_TARGET static __m512i zero() noexcept { return _mm512_setzero_si512(); }
    VEL_AVX512BW_TARGET static bool any(__m512i bad) noexcept { return _mm512_movepi8_mask(bad) != 0; }
    VEL_AVX512BW_TARGET static __m512i mismatch(__m512i bad, __m512i bytes, __m512i expected, __m512i limits) noexcept {
        return _mm512_or_si512(bad, _mm512_adds_epu8(_mm512_xor_si512(bytes, expected), limits));
    }
    VEL_AVX512BW_TARGET static void keepLanes(unsigned char* at, const std::uint16_t* to, __m512i bytes,
                                              __m512i shuffle) noexcept {
        const __m512i kept = _mm512_shuffle_epi8(bytes, shuffle);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + to[0]), lane<0>(kept));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + to[1]), lane<1>(kept));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + to[2]), lane<2>(kept));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + to[3]), lane<3>(kept));
    }
};

// The kernel's decoding: the shuffles that keep bytes, where there is
// memory for them (the table of the process, keep_shuffles.hpp), once the
// input is long; before, and without them, bytes are kept by compressing
// them widened.
struct DecodeOps : shuffles::KeepShufflesWhenLong {
    using Layout = shuffles::LaneLayout<Lanes>;
    static constexpr std::size_t block = 64;

    VEL_AVX512BW_TARGET const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end,
                                                       unsigned char*& kept) const noexcept {
        return avx512bwKernel::keepAscii(made, p, end, kept);
    }

    static constexpr auto decodePairs = &avx512bwKernel::decodePairs;
};

}  // namespace
}  // namespace avx512bwKernel

extern const Kernel avx512bw =
    x86::kernel<x86::avx512bwNeeds>("avx512bw", avx512bwKernel::makeEncoder, makeDecoderOf<avx512bwKernel::DecodeOps>);

}  // namespace vel::kernels

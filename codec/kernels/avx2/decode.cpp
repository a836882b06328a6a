// The decoder's functions of the AVX2 kernel.
#include <array>
#include <cstdint>
#include <memory>

#include "target.hpp"
// (target.hpp first)
#include "driver.hpp"
#include "keep_shuffles.hpp"
#include "period_lanes.hpp"
#include "regular_layout.hpp"
#include "shuffles.hpp"

namespace vel::kernels {
namespace avx2Kernel {
namespace {

using shuffles::firstByte;
using shuffles::keepIndexMark;
using shuffles::KeepShuffles;

// Two shuffles of eight bytes, from low and high, as one of 16.
VEL_AVX2_TARGET __m128i eights(const unsigned char* low, const unsigned char* high) noexcept {
    return _mm_castps_si128(_mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low))),
                                         reinterpret_cast<const __m64*>(high)));
}

// Stores the bytes of each eight of bytes whose bit is set in keep, in
// order, at out (eight bytes may be written past them); returns the new
// end.
VEL_AVX2_TARGET unsigned char* storeKept(__m256i bytes, std::uint32_t keep, unsigned char* out) noexcept {
    // The mask of each eight bytes, times 8, is where its shuffle begins
    // (and has as many bits set as the mask).
    const std::uint32_t at0 = keep << 3 & 0x7F8;
    const std::uint32_t at1 = keep >> 5 & 0x7F8;
    const std::uint32_t at2 = keep >> 13 & 0x7F8;
    const std::uint32_t at3 = keep >> 21 & 0x7F8;
    const auto* first = reinterpret_cast<const std::uint8_t*>(shuffles::keepEight.data());
    const auto* second = reinterpret_cast<const std::uint8_t*>(shuffles::keepSecondEight.data());
    const __m256i kept =
        _mm256_shuffle_epi8(bytes, _mm256_inserti128_si256(_mm256_castsi128_si256(eights(first + at0, second + at1)),
                                                           eights(first + at2, second + at3), 1));
    const __m128i low = _mm256_castsi256_si128(kept);
    const __m128i high = _mm256_extracti128_si256(kept, 1);
    unsigned char* o = out;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), low);
    o += _mm_popcnt_u32(at0);
    _mm_storeh_pi(reinterpret_cast<__m64*>(o), _mm_castsi128_ps(low));
    o += _mm_popcnt_u32(at1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), high);
    o += _mm_popcnt_u32(at2);
    _mm_storeh_pi(reinterpret_cast<__m64*>(o), _mm_castsi128_ps(high));
    return o + _mm_popcnt_u32(at3);
}

// The weights of the two values of a pair in pairIndex, and the largest
// value of each (a sign or a digit, then a digit).
static_assert(minusValue > plusValue && pairIndex(1, 0) == 10 && pairIndex(0, 1) == 1);
constexpr short indexWeights = 1 << 8 | 10;
constexpr short largestValues = 9 << 8 | minusValue;

// The pairIndex of each pair of bytes (in 16 bits), and in good all ones
// where both bytes are ASCII and have a value that their place allows.
VEL_AVX2_TARGET __m256i pairIndices(const Table<8>& valueOf, __m256i pairs, __m256i& good) noexcept {
    const __m256i values = lookUp(valueOf, pairs);
    const __m256i largest = _mm256_set1_epi16(largestValues);
    const __m256i allowed = _mm256_andnot_si256(_mm256_cmpgt_epi8(_mm256_setzero_si256(), pairs),
                                                _mm256_cmpeq_epi8(_mm256_max_epu8(values, largest), largest));
    good = _mm256_cmpeq_epi16(allowed, _mm256_set1_epi8(-1));
    return _mm256_maddubs_epi16(values, _mm256_set1_epi16(indexWeights));
}

// Decodes 64 bytes of any kind: each pair's value looked up; a pair with a
// byte that is not ASCII or has no value there gives no symbol. Kept out of
// the loop over digits, which it would crowd.
__attribute__((noinline)) VEL_AVX2_TARGET char* decodeAnyPairs(const PairTables& tables, __m256i first, __m256i second,
                                                               char* out) noexcept {
    const Table<8> valueOf = tableOf<8>(tables.valueOfByte.data());
    const Table<8> symbolOf = tableOf<8>(tables.symbolOfValue.data());
    __m256i firstGood{};
    __m256i secondGood{};
    const __m256i firstIndices = pairIndices(valueOf, first, firstGood);
    const __m256i secondIndices = pairIndices(valueOf, second, secondGood);
    const __m256i indices = _mm256_permute4x64_epi64(_mm256_packus_epi16(firstIndices, secondIndices), 0xD8);
    const __m256i good = _mm256_permute4x64_epi64(_mm256_packs_epi16(firstGood, secondGood), 0xD8);
    const auto keep = static_cast<std::uint32_t>(_mm256_movemask_epi8(good));
    return reinterpret_cast<char*>(storeKept(lookUp(symbolOf, indices), keep, reinterpret_cast<unsigned char*>(out)));
}

// Makes the shuffles of the two masks of a block and keeps its bytes
// without them (they may be another thread's to make), kept out of the loop.
__attribute__((noinline)) VEL_AVX2_TARGET unsigned char* keepWhileMaking(KeepShuffles& table, __m256i bytes,
                                                                         std::uint32_t keep,
                                                                         unsigned char* out) noexcept {
    shuffles::makeKeepShuffle(table, keep & 0xFFFFU);
    shuffles::makeKeepShuffle(table, keep >> 16);
    return storeKept(bytes, keep, out);
}

VEL_AVX2_TARGET
const unsigned char* keepAscii(KeepShuffles* made, const unsigned char* p, const unsigned char* end,
                               unsigned char*& kept) noexcept {
    const __m256i white = bothLanes(shuffles::whiteByLowNibble.data());
    // The mask of the bytes of a block of ASCII that are kept.
    const auto keepOf = [&](__m256i bytes) VEL_AVX2_TARGET {
        return ~static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(white, bytes), bytes)));
    };
    const auto ascii = [](__m256i bytes) VEL_AVX2_TARGET { return _mm256_movemask_epi8(bytes) == 0; };
    unsigned char* k = kept;
    if (made == nullptr) {
        for (; end - p >= 32; p += 32) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            if (!ascii(bytes)) {
                break;
            }
            k = storeKept(bytes, keepOf(bytes), k);
        }
        kept = k;
        return p;
    }
    // Keeps the bytes of a block of ASCII by the shuffle of each lane, made
    // when its mask first turns up.
    const auto keepBlock = [&](__m256i bytes, std::uint32_t keep) VEL_AVX2_TARGET {
        const unsigned low = keep & 0xFFFFU;
        const unsigned high = keep >> 16;
        auto& lowShuffle = made->shuffle[low];
        auto& highShuffle = made->shuffle[high];
        // Every byte of a shuffle that is made has the mark; one test for both.
        if ((firstByte(lowShuffle) & firstByte(highShuffle) & keepIndexMark) == 0) [[unlikely]] {
            k = keepWhileMaking(*made, bytes, keep, k);
            return;
        }
        const __m256i kept32 = _mm256_shuffle_epi8(bytes, lanes(lowShuffle.data(), highShuffle.data()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(k), _mm256_castsi256_si128(kept32));
        k += _mm_popcnt_u32(low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(k), _mm256_extracti128_si256(kept32, 1));
        k += _mm_popcnt_u32(high);
    };
    // Two blocks at a time while both are ASCII (one test for both), then
    // one.
    for (; end - p >= 64; p += 64) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        if (!ascii(_mm256_or_si256(first, second))) {
            break;
        }
        keepBlock(first, keepOf(first));
        keepBlock(second, keepOf(second));
    }
    for (; end - p >= 32; p += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        if (!ascii(bytes)) {
            break;
        }
        keepBlock(bytes, keepOf(bytes));
    }
    kept = k;
    return p;
}

// digitsFrom64: the bytes from the 64th on are all digits (kept from periods
// of a regular layout), which need no test.
VEL_AVX2_TARGET
std::size_t decodePairs(const PairTables& tables, const unsigned char* bytes, std::size_t count, char*& out,
                        bool digitsFrom64) noexcept {
    static_assert(sizeof tables.valueOfByte == 128 && sizeof tables.symbolOfValue == 128);
    static_assert(digitPairCycle <= 48, "the symbols of a cycle fit in three quarters");
    const auto symbolOfDigits = tableOf<3>(tables.symbolOfValue.data());
    __m256i cycle = _mm256_set1_epi8(static_cast<char>(digitPairCycle));
    __m256i tooLarge = _mm256_set1_epi8(0x80 - 10);
    // Held in registers: GCC would make them again in the loop, three
    // instructions each.
    __asm__("" : "+x"(cycle), "+x"(tooLarge));
    const __m256i weights = _mm256_set1_epi16(indexWeights);
    const __m256i zeros = _mm256_set1_epi8('0');
    const auto load = [&](std::size_t at) VEL_AVX2_TARGET {
        return _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at)), zeros);
    };
    // Adding tooLarge sets the high bit of everything but a digit's value.
    const auto allDigits = [&](__m256i values) VEL_AVX2_TARGET {
        return _mm256_movemask_epi8(_mm256_adds_epu8(values, tooLarge)) == 0;
    };
    // The symbols of 32 pairs of digits. The packing interleaves the lanes;
    // the permutation puts them back in order. Their symbols repeat with the
    // numbers, so two steps down bring each into the first cycle.
    const auto symbolsOfDigits = [&](__m256i firstDigits, __m256i secondDigits) VEL_AVX2_TARGET {
        __m256i numbers = _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_maddubs_epi16(firstDigits, weights),
                                                                       _mm256_maddubs_epi16(secondDigits, weights)),
                                                   0xD8);
        static_assert(pairIndex(9, 9) < 3 * digitPairCycle);
        numbers = _mm256_min_epu8(numbers, _mm256_sub_epi8(numbers, cycle));
        numbers = _mm256_min_epu8(numbers, _mm256_sub_epi8(numbers, cycle));
        return lookUp(symbolOfDigits, numbers);
    };
    char* o = out;
    std::size_t used = 0;
    while (count - used >= 64) {
        if (count - used >= 128) {
            // Only digits, as in code text, in two blocks: 64 pairs, each
            // with a symbol (one test for both).
            const __m256i a = load(used);
            const __m256i b = load(used + 32);
            const __m256i c = load(used + 64);
            const __m256i d = load(used + 96);
            if ((digitsFrom64 && used >= 64) ||
                allDigits(_mm256_max_epu8(_mm256_max_epu8(a, b), _mm256_max_epu8(c, d)))) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), symbolsOfDigits(a, b));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), symbolsOfDigits(c, d));
                o += 64;
                used += 128;
                continue;
            }
        }
        const __m256i firstDigits = load(used);
        const __m256i secondDigits = load(used + 32);
        if (allDigits(_mm256_max_epu8(firstDigits, secondDigits))) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), symbolsOfDigits(firstDigits, secondDigits));
            o += 32;
        } else {
            o = decodeAnyPairs(tables, _mm256_add_epi8(firstDigits, zeros), _mm256_add_epi8(secondDigits, zeros), o);
        }
        used += 64;
    }
    out = o;
    return used;
}

// The vectors of the regular layout's checks (period_lanes.hpp).
struct Lanes {
    using Vector = __m256i;
    static constexpr std::size_t bytes = 32;

    // Loaded whole into a register: a loop of plain copies would be made a
    // copy of memory in 16-byte pieces, which the loop over the periods then
    // reads back 32 bytes at a time, waiting for the pieces.
    VEL_AVX2_TARGET static __m256i held(const unsigned char* aligned) noexcept {
        __m256i vector = _mm256_load_si256(reinterpret_cast<const __m256i*>(aligned));
        __asm__("" : "+x"(vector));
        return vector;
    }
    VEL_AVX2_TARGET static __m256i load(const unsigned char* p) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    VEL_AVX2_TARGET static __m256i zero() noexcept { return _mm256_setzero_si256(); }
    VEL_AVX2_TARGET static __m256i mismatch(__m256i bad, __m256i bytes, __m256i expected, __m256i limits) noexcept {
        return _mm256_or_si256(bad, _mm256_adds_epu8(_mm256_xor_si256(bytes, expected), limits));
    }
    VEL_AVX2_TARGET static bool any(__m256i bad) noexcept { return _mm256_movemask_epi8(bad) != 0; }
    VEL_AVX2_TARGET static void keepLanes(unsigned char* at, const std::uint16_t* to, __m256i bytes,
                                          __m256i shuffle) noexcept {
        const __m256i kept = _mm256_shuffle_epi8(bytes, shuffle);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + to[0]), _mm256_castsi256_si128(kept));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + to[1]), _mm256_extracti128_si256(kept, 1));
    }
};

// The AVX2 kernel's decoding: the shuffles that keep bytes, where there is
// memory for them (the table of the process, keep_shuffles.hpp), once the
// input is long.
struct DecodeOps : shuffles::KeepShufflesWhenLong {
    static constexpr std::size_t block = 32;
    // (The kept bytes of 8 KiB still fit in the first level of cache.)
    static constexpr std::size_t fusedChunk = 8192;
    using Layout = shuffles::LaneLayout<Lanes>;
    static constexpr auto decodePairs = &avx2Kernel::decodePairs;

    VEL_AVX2_TARGET const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end,
                                                   unsigned char*& kept) const noexcept {
        return avx2Kernel::keepAscii(made, p, end, kept);
    }
};

}  // namespace
}  // namespace avx2Kernel

extern const Kernel avx2 =
    x86::kernel<x86::avx2Needs>("avx2", avx2Kernel::makeEncoder, makeDecoderOf<avx2Kernel::DecodeOps>);

}  // namespace vel::kernels

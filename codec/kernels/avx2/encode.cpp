// The encoder's functions of the AVX2 kernel.
#include <cstdint>
#include <memory>

#include "target.hpp"
// (target.hpp first)
#include "driver.hpp"
#include "pattern.hpp"
#include "shuffles.hpp"

namespace vel::kernels::avx2Kernel {
namespace {

// Stores the digits of eight bytes, those of the bytes with a code (as many
// as the bits set in kept) at the front, and returns the end of those.
VEL_AVX2_TARGET char* storePairs(__m128i digits, std::uint32_t kept, char* out) noexcept {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), digits);
    return out + 2 * static_cast<std::ptrdiff_t>(_mm_popcnt_u32(kept));
}

// The look-ups of the encoder, loaded once per call.
struct EncodeTables {
    Table<4> firstDigit;
    Table<4> secondDigit;
};

VEL_AVX2_TARGET inline EncodeTables encodeTables(const FoldedDigits& digits) noexcept {
    static_assert(sizeof digits.first == 64 && sizeof digits.second == 64);
    return {tableOf<4>(digits.first.data()), tableOf<4>(digits.second.data())};
}

// Encodes 32 bytes of ASCII into their digits at o (those of bytes without
// a code dropped); returns the end of the digits. Up to 16 bytes past them
// may be written.
VEL_AVX2_TARGET inline char* encodeBlock(const EncodeTables& tables, __m256i bytes, char* o) noexcept {
    const __m256i bit5 = _mm256_set1_epi8(0x20);
    static_assert(sizeof shuffles::keepPairs.front() == 16, "the shuffle of a mask begins 16 times the mask on");
    const std::uint8_t* const pairs = shuffles::keepPairs.front().data();
    // Folded: bit 5 cleared where bit 6 is set (lower case to upper).
    // The look-ups use the low six bits; bytes below 0x20 share their
    // places with letters and are rejected by the comparison.
    const __m256i folded = _mm256_andnot_si256(_mm256_and_si256(_mm256_srli_epi16(bytes, 1), bit5), bytes);
    const __m256i first = lookUp(tables.firstDigit, folded);
    const __m256i second = lookUp(tables.secondDigit, folded);
    const auto keep =
        ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(first, _mm256_cmpgt_epi8(bit5, bytes))));
    // The digits of bytes 0 to 7 and 16 to 23 (low), 8 to 15 and 24 to
    // 31 (high), those of the bytes with a code moved to the front of
    // each 16. The mask of each eight bytes, times 16, is where its
    // shuffle begins (and has as many bits set as the mask).
    const std::uint32_t at0 = keep << 4 & 0xFF0;
    const std::uint32_t at1 = keep >> 4 & 0xFF0;
    const std::uint32_t at2 = keep >> 12 & 0xFF0;
    const std::uint32_t at3 = keep >> 20 & 0xFF0;
    const __m256i low = _mm256_shuffle_epi8(_mm256_unpacklo_epi8(first, second), lanes(pairs + at0, pairs + at2));
    const __m256i high = _mm256_shuffle_epi8(_mm256_unpackhi_epi8(first, second), lanes(pairs + at1, pairs + at3));
    o = storePairs(_mm256_castsi256_si128(low), at0, o);
    o = storePairs(_mm256_castsi256_si128(high), at1, o);
    o = storePairs(_mm256_extracti128_si256(low, 1), at2, o);
    return storePairs(_mm256_extracti128_si256(high, 1), at3, o);
}

struct EncodeOps {
    static constexpr std::size_t block = 32;

    VEL_AVX2_TARGET static EncodeTables tables(const FoldedDigits& digits) noexcept { return encodeTables(digits); }

    VEL_AVX2_TARGET static bool encodeBlock(const EncodeTables& tables, const unsigned char* p,
                                            const unsigned char* /*end*/, char*& o) noexcept {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        if (_mm256_movemask_epi8(bytes) != 0) {
            return false;
        }
        o = avx2Kernel::encodeBlock(tables, bytes, o);
        return true;
    }

    // Lays out 64 bytes from place with digits from d (read up to 64 bytes
    // on) at o.
    VEL_AVX2_TARGET static void layOutBlock(const PatternTables& pattern, std::uint32_t place, const char* d,
                                            char* o) noexcept {
        static_assert(windowSize == 16 && windowSeparator == 0x80,
                      "a window is a lane, a separator a byte that shuffles to 0");
        const __m256i ascii = _mm256_set1_epi8(0x7F);
        // The four windows of 64 bytes, and where their digits begin.
        const std::uint64_t mask = pattern.masks.digitMask[place];
        const auto* const window = pattern.windows.windows.data() + place;
        const __m256i firstShuffle = lanes(window[0].data(), window[16].data());
        const __m256i secondShuffle = lanes(window[32].data(), window[48].data());
        const __m256i firstDigits = lanes(d, d + _mm_popcnt_u64(mask & 0xFFFF));
        const __m256i secondDigits =
            lanes(d + _mm_popcnt_u64(mask & 0xFFFFFFFF), d + _mm_popcnt_u64(mask & 0xFFFFFFFFFFFF));
        // Digits are larger than any index: the larger of the shuffled byte
        // and the window's byte is the digit, or the separator with its
        // mark, which the mask clears.
        const __m256i first =
            _mm256_and_si256(_mm256_max_epu8(_mm256_shuffle_epi8(firstDigits, firstShuffle), firstShuffle), ascii);
        const __m256i second =
            _mm256_and_si256(_mm256_max_epu8(_mm256_shuffle_epi8(secondDigits, secondShuffle), secondShuffle), ascii);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), second);
    }
};

}  // namespace

std::unique_ptr<EncoderPart> makeEncoder(const FoldedDigits& digits, const LayoutPlaces& layout) {
    return makeEncoderOf<EncodeOps>(digits, layout);
}

}  // namespace vel::kernels::avx2Kernel

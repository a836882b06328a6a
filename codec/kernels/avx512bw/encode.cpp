// The encoder's functions of the AVX-512BW kernel.
#include <array>
#include <cstdint>
#include <memory>

#include "target.hpp"
// (target.hpp first)
#include "driver.hpp"
#include "pattern.hpp"
#include "shuffles.hpp"

namespace vel::kernels::avx512bwKernel {
namespace {

// The look-up of the encoder by the folded byte less 0x20 (index), which
// the bytes from 0x20 on keep in 0 to 0x3F (lower-case letters folded onto
// their capitals), and which sets the high bit of the bytes below 0x20: for
// each index the two digits of the byte's code as a 16-bit word (the first
// in the low byte), or noCode where it has none.
constexpr std::uint16_t noCode = 0x80;
struct Digits {
    explicit Digits(const FoldedDigits& digits) noexcept {
        for (unsigned index = 0; index < 64; ++index) {
            const unsigned place = (index + 0x20) % 64;
            const auto first = static_cast<unsigned char>(digits.first[place]);
            const auto second = static_cast<unsigned char>(digits.second[place]);
            pairs[index] = (first & 0x80U) == 0 ? static_cast<std::uint16_t>(first | second << 8) : noCode;
        }
    }

    std::array<std::uint16_t, 64> pairs;
};
static_assert(foldedPlace('a') == foldedPlace('A') && foldedPlace(' ') == 0x20 && foldedPlace('`') == 0,
              "the index of a byte from 0x20 on is its folded place, moved down by 0x20");

// The look-up in two registers of 32 words.
struct EncodeTables {
    __m512i low;
    __m512i high;
};

VEL_AVX512BW_TARGET inline EncodeTables encodeTables(const Digits& digits) noexcept {
    return {_mm512_loadu_si512(digits.pairs.data()), _mm512_loadu_si512(digits.pairs.data() + 32)};
}

struct EncodeOps {
    static constexpr std::size_t block = 64;

    VEL_AVX512BW_TARGET static EncodeTables tables(const FoldedDigits& digits) noexcept {
        return encodeTables(Digits(digits));
    }

    // Encodes 64 bytes of ASCII into their digits at o (those of bytes
    // without a code dropped). Up to 16 bytes past them may be written.
    VEL_AVX512BW_TARGET static bool encodeBlock(const EncodeTables& tables, const unsigned char* p,
                                                const unsigned char* /*end*/, char*& o) noexcept {
        const __m512i bytes = _mm512_loadu_si512(p);
        if (_mm512_movepi8_mask(bytes) != 0) {
            return false;
        }
        static_assert(sizeof shuffles::keepPairs.front() == 16, "the shuffle of a mask begins 16 times the mask on");
        const std::uint8_t* const pairs = shuffles::keepPairs.front().data();
        // Bit 5 cleared where bit 6 is set (lower case to upper), less 0x20.
        const __m512i index =
            _mm512_sub_epi8(_mm512_ternarylogic_epi32(bytes, _mm512_srli_epi16(bytes, 1), _mm512_set1_epi8(0x20), 0x70),
                            _mm512_set1_epi8(0x20));
        // The indices widened to words: those of the eight bytes from 16 * lane
        // on (low) and from 16 * lane + 8 on (high); a word permute looks up
        // their digits. A byte is kept where neither its index nor its digits
        // have the high bit of their low byte set.
        const __m512i lowIndex = _mm512_unpacklo_epi8(index, _mm512_setzero_si512());
        const __m512i highIndex = _mm512_unpackhi_epi8(index, _mm512_setzero_si512());
        const __m512i lowPairs = _mm512_permutex2var_epi16(tables.low, lowIndex, tables.high);
        const __m512i highPairs = _mm512_permutex2var_epi16(tables.low, highIndex, tables.high);
        const __m512i mark = _mm512_set1_epi16(static_cast<short>(noCode));
        const std::uint32_t lowKeep =
            _cvtmask32_u32(_mm512_testn_epi16_mask(_mm512_or_si512(lowPairs, lowIndex), mark));
        const std::uint32_t highKeep =
            _cvtmask32_u32(_mm512_testn_epi16_mask(_mm512_or_si512(highPairs, highIndex), mark));
        // The digits of each eight bytes, those of the bytes with a code moved
        // to the front of its 16. The mask of each eight bytes, times 16, is
        // where its shuffle begins (and has as many bits set as the mask).
        std::array<std::uint32_t, 8> at{};
        at[0] = lowKeep << 4 & 0xFF0U;
        at[1] = highKeep << 4 & 0xFF0U;
        for (std::size_t i = 1; i < 4; ++i) {
            at[2 * i] = lowKeep >> (8 * i - 4) & 0xFF0U;
            at[2 * i + 1] = highKeep >> (8 * i - 4) & 0xFF0U;
        }
        const __m512i low =
            _mm512_shuffle_epi8(lowPairs, lanes(pairs + at[0], pairs + at[2], pairs + at[4], pairs + at[6]));
        const __m512i high =
            _mm512_shuffle_epi8(highPairs, lanes(pairs + at[1], pairs + at[3], pairs + at[5], pairs + at[7]));
        const auto store = [&](__m128i digits, std::uint32_t kept) VEL_AVX512BW_TARGET {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), digits);
            o += 2 * static_cast<std::ptrdiff_t>(_mm_popcnt_u32(kept));
        };
        store(lane<0>(low), at[0]);
        store(lane<0>(high), at[1]);
        store(lane<1>(low), at[2]);
        store(lane<1>(high), at[3]);
        store(lane<2>(low), at[4]);
        store(lane<2>(high), at[5]);
        store(lane<3>(low), at[6]);
        store(lane<3>(high), at[7]);
        return true;
    }

    // Lays out 64 bytes from place with digits from d (read up to 64 bytes
    // on) at o, a window of the pattern per lane.
    VEL_AVX512BW_TARGET static void layOutBlock(const PatternTables& pattern, std::uint32_t place, const char* d,
                                                char* o) noexcept {
        static_assert(windowSize == 16 && windowSeparator == 0x80,
                      "a window is a lane, a separator a byte that shuffles to 0");
        const std::uint64_t mask = pattern.masks.digitMask[place];
        const auto* const window = pattern.windows.windows.data() + place;
        const __m512i shuffle = lanes(window[0].data(), window[16].data(), window[32].data(), window[48].data());
        const __m512i digits = lanes(d, d + _mm_popcnt_u64(mask & 0xFFFF), d + _mm_popcnt_u64(mask & 0xFFFFFFFF),
                                     d + _mm_popcnt_u64(mask & 0xFFFFFFFFFFFF));
        // Digits are larger than any index: the larger of the shuffled byte
        // and the window's byte is the digit, or the separator with its
        // mark, which the mask clears.
        _mm512_storeu_si512(o, _mm512_and_si512(_mm512_max_epu8(_mm512_shuffle_epi8(digits, shuffle), shuffle),
                                                _mm512_set1_epi8(0x7F)));
    }
};

}  // namespace

std::unique_ptr<EncoderPart> makeEncoder(const FoldedDigits& digits, const LayoutPlaces& layout) {
    return makeEncoderOf<EncodeOps>(digits, layout);
}

}  // namespace vel::kernels::avx512bwKernel

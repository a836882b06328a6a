// The encoder's functions of the AVX-512BW kernel.
#include <array>
#include <cstdint>
#include <memory>

#include "pattern.hpp"
#include "shuffles.hpp"
#include "target.hpp"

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

// Encodes 64 bytes of ASCII into their digits at o (those of bytes without
// a code dropped); returns the end of the digits. Up to 16 bytes past them
// may be written.
VEL_AVX512BW_TARGET inline char* encodeBlock(const EncodeTables& tables, __m512i bytes, char* o) noexcept {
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
    const std::uint32_t lowKeep = _cvtmask32_u32(_mm512_testn_epi16_mask(_mm512_or_si512(lowPairs, lowIndex), mark));
    const std::uint32_t highKeep = _cvtmask32_u32(_mm512_testn_epi16_mask(_mm512_or_si512(highPairs, highIndex), mark));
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
    return o;
}

VEL_AVX512BW_TARGET
const unsigned char* encodeAscii(const Digits& digits, const unsigned char* p, const unsigned char* end,
                                 char*& out) noexcept {
    const EncodeTables tables = encodeTables(digits);
    char* o = out;
    for (; end - p >= 64; p += 64) {
        const __m512i bytes = _mm512_loadu_si512(p);
        if (_mm512_movepi8_mask(bytes) != 0) {
            break;
        }
        o = encodeBlock(tables, bytes, o);
    }
    out = o;
    return p;
}

// Lays out 64 bytes from place with digits from d (read up to 64 bytes on)
// at o, a window of the pattern per lane.
VEL_AVX512BW_TARGET inline void layOutBlock(const PatternMasks& pattern, const PatternWindows& windows,
                                            std::uint32_t place, const char* d, char* o) noexcept {
    static_assert(windowSize == 16 && windowSeparator == 0x80,
                  "a window is a lane, a separator a byte that shuffles to 0");
    const std::uint64_t mask = pattern.digitMask[place];
    const auto* const window = windows.windows.data() + place;
    const __m512i shuffle = lanes(window[0].data(), window[16].data(), window[32].data(), window[48].data());
    const __m512i digits = lanes(d, d + _mm_popcnt_u64(mask & 0xFFFF), d + _mm_popcnt_u64(mask & 0xFFFFFFFF),
                                 d + _mm_popcnt_u64(mask & 0xFFFFFFFFFFFF));
    // Digits are larger than any index: the larger of the shuffled byte and
    // the window's byte is the digit, or the separator with its mark, which
    // the mask clears.
    _mm512_storeu_si512(
        o, _mm512_and_si512(_mm512_max_epu8(_mm512_shuffle_epi8(digits, shuffle), shuffle), _mm512_set1_epi8(0x7F)));
}

VEL_AVX512BW_TARGET
std::size_t layOut(const PatternMasks& pattern, const PatternWindows& windows, std::uint32_t& phase, const char* digits,
                   std::size_t count, char*& out) noexcept {
    PatternWalk walk(pattern, phase);
    const char* d = digits;
    char* o = out;
    std::size_t left = count;
    while (left >= 64) {
        layOutBlock(pattern, windows, walk.place, d, o);
        walk.next(d, left, o);
    }
    phase = walk.place;
    out = o;
    return count - left;
}

// Input bytes encoded before their digits are laid out: the digits stay in
// the first level of cache between the two.
constexpr std::size_t fusedChunk = 2048;

VEL_AVX512BW_TARGET
const unsigned char* encodeLaidOut(const Digits& digits, const LayoutPlaces& layout, const PatternMasks& pattern,
                                   const PatternWindows& windows, const unsigned char* p, const unsigned char* end,
                                   std::uint32_t& phase, char*& out, std::uint64_t& laid) noexcept {
    const EncodeTables tables = encodeTables(digits);
    // The digits not yet laid out (fewer than 64 between chunks), and room
    // for a chunk's digits and what the stores and loads reach past them.
    alignas(64) std::array<char, 64 + 2 * fusedChunk + 64> held;
    std::size_t have = 0;
    PatternWalk walk(pattern, phase);
    char* o = out;
    std::uint64_t total = 0;
    while (end - p >= 64) {
        const unsigned char* const stop = static_cast<std::size_t>(end - p) > fusedChunk ? p + fusedChunk : end;
        char* d = held.data() + have;
        const unsigned char* const from = p;
        for (; stop - p >= 64; p += 64) {
            const __m512i bytes = _mm512_loadu_si512(p);
            if (_mm512_movepi8_mask(bytes) != 0) {
                break;
            }
            d = encodeBlock(tables, bytes, d);
        }
        std::size_t left = static_cast<std::size_t>(d - held.data());
        const char* next = held.data();
        while (left >= 64) {
            layOutBlock(pattern, windows, walk.place, next, o);
            walk.next(next, left, o);
        }
        total += static_cast<std::size_t>(next - held.data());
        // The rest to the front (it reads past them, within held).
        _mm512_store_si512(held.data(), _mm512_loadu_si512(next));
        have = left;
        if (p == from || p != stop) {
            break;  // a block that is not ASCII
        }
    }
    // The digits left, a byte at a time.
    std::uint32_t place = walk.place;
    for (std::size_t i = 0; i < have;) {
        const char next = layout.places[place];
        *o++ = next == '\0' ? held[i++] : next;
        place = place + 1 == layout.period ? 0 : place + 1;
    }
    total += have;
    phase = place;
    out = o;
    laid += total;
    return p;
}

class Encoder final : public EncoderPart {
public:
    Encoder(const FoldedDigits& digits, const LayoutPlaces& layout)
        : digits_(digits), layout_(layout), masks_(layout), windows_(layout) {}

    VEL_AVX512BW_TARGET const unsigned char* encodeAscii(const unsigned char* p, const unsigned char* end,
                                                         char*& out) noexcept override {
        return avx512bwKernel::encodeAscii(digits_, p, end, out);
    }

    VEL_AVX512BW_TARGET std::size_t layOut(std::uint32_t& phase, const char* digits, std::size_t count,
                                           char*& out) noexcept override {
        return avx512bwKernel::layOut(masks_, windows_, phase, digits, count, out);
    }

    VEL_AVX512BW_TARGET const unsigned char* encodeLaidOut(const unsigned char* p, const unsigned char* end,
                                                           std::uint32_t& phase, char*& out,
                                                           std::uint64_t& digits) noexcept override {
        return avx512bwKernel::encodeLaidOut(digits_, layout_, masks_, windows_, p, end, phase, out, digits);
    }

private:
    Digits digits_;
    const LayoutPlaces& layout_;
    PatternMasks masks_;
    PatternWindows windows_;
};

}  // namespace

std::unique_ptr<EncoderPart> makeEncoder(const FoldedDigits& digits, const LayoutPlaces& layout) {
    return std::make_unique<Encoder>(digits, layout);
}

}  // namespace vel::kernels::avx512bwKernel

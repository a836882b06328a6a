// The encoder's functions of the AVX2 kernel.
#include <array>
#include <cstdint>
#include <memory>

#include "pattern.hpp"
#include "shuffles.hpp"
#include "target.hpp"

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

VEL_AVX2_TARGET
const unsigned char* encodeAscii(const FoldedDigits& digits, const unsigned char* p, const unsigned char* end,
                                 char*& out) noexcept {
    const EncodeTables tables = encodeTables(digits);
    char* o = out;
    for (; end - p >= 32; p += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        if (_mm256_movemask_epi8(bytes) != 0) {
            break;
        }
        o = encodeBlock(tables, bytes, o);
    }
    out = o;
    return p;
}

// Lays out 64 bytes from the walk's place with digits from d (read up to 64
// bytes on) at o.
VEL_AVX2_TARGET inline void layOutBlock(const PatternMasks& pattern, const PatternWindows& windows, std::uint32_t place,
                                        const char* d, char* o) noexcept {
    static_assert(windowSize == 16 && windowSeparator == 0x80,
                  "a window is a lane, a separator a byte that shuffles to 0");
    const __m256i ascii = _mm256_set1_epi8(0x7F);
    // The four windows of 64 bytes, and where their digits begin.
    const std::uint64_t mask = pattern.digitMask[place];
    const auto* const window = windows.windows.data() + place;
    const __m256i firstShuffle = lanes(window[0].data(), window[16].data());
    const __m256i secondShuffle = lanes(window[32].data(), window[48].data());
    const __m256i firstDigits = lanes(d, d + _mm_popcnt_u64(mask & 0xFFFF));
    const __m256i secondDigits =
        lanes(d + _mm_popcnt_u64(mask & 0xFFFFFFFF), d + _mm_popcnt_u64(mask & 0xFFFFFFFFFFFF));
    // Digits are larger than any index: the larger of the shuffled byte
    // and the window's byte is the digit, or the separator with its mark,
    // which the mask clears.
    const __m256i first =
        _mm256_and_si256(_mm256_max_epu8(_mm256_shuffle_epi8(firstDigits, firstShuffle), firstShuffle), ascii);
    const __m256i second =
        _mm256_and_si256(_mm256_max_epu8(_mm256_shuffle_epi8(secondDigits, secondShuffle), secondShuffle), ascii);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), first);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), second);
}

VEL_AVX2_TARGET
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

VEL_AVX2_TARGET
const unsigned char* encodeLaidOut(const FoldedDigits& digits, const LayoutPlaces& layout, const PatternMasks& pattern,
                                   const PatternWindows& windows, const unsigned char* p, const unsigned char* end,
                                   std::uint32_t& phase, char*& out, std::uint64_t& laid) noexcept {
    const EncodeTables tables = encodeTables(digits);
    // The digits not yet laid out (fewer than 64 between chunks), and room
    // for a chunk's digits and what the stores and loads reach past them.
    alignas(32) std::array<char, 64 + 2 * fusedChunk + 64> held;
    std::size_t have = 0;
    PatternWalk walk(pattern, phase);
    char* o = out;
    std::uint64_t total = 0;
    while (end - p >= 32) {
        const unsigned char* const stop = static_cast<std::size_t>(end - p) > fusedChunk ? p + fusedChunk : end;
        char* d = held.data() + have;
        const unsigned char* const from = p;
        for (; stop - p >= 32; p += 32) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            if (_mm256_movemask_epi8(bytes) != 0) {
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
        const __m256i rest0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(next));
        const __m256i rest1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(next + 32));
        _mm256_store_si256(reinterpret_cast<__m256i*>(held.data()), rest0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(held.data() + 32), rest1);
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

    VEL_AVX2_TARGET const unsigned char* encodeAscii(const unsigned char* p, const unsigned char* end,
                                                     char*& out) noexcept override {
        return avx2Kernel::encodeAscii(digits_, p, end, out);
    }

    VEL_AVX2_TARGET std::size_t layOut(std::uint32_t& phase, const char* digits, std::size_t count,
                                       char*& out) noexcept override {
        return avx2Kernel::layOut(masks_, windows_, phase, digits, count, out);
    }

    VEL_AVX2_TARGET const unsigned char* encodeLaidOut(const unsigned char* p, const unsigned char* end,
                                                       std::uint32_t& phase, char*& out,
                                                       std::uint64_t& digits) noexcept override {
        return avx2Kernel::encodeLaidOut(digits_, layout_, masks_, windows_, p, end, phase, out, digits);
    }

private:
    const FoldedDigits& digits_;
    const LayoutPlaces& layout_;
    PatternMasks masks_;
    PatternWindows windows_;
};

}  // namespace

std::unique_ptr<EncoderPart> makeEncoder(const FoldedDigits& digits, const LayoutPlaces& layout) {
    return std::make_unique<Encoder>(digits, layout);
}

}  // namespace vel::kernels::avx2Kernel

// The encoder's functions of the WebAssembly SIMD kernel.
#include <array>
#include <bit>
#include <cstdint>
#include <memory>

#include "target.hpp"
// (target.hpp first)
#include "driver.hpp"
#include "pattern.hpp"
#include "shuffles.hpp"

namespace vel::kernels::wasmKernel {
namespace {

struct EncodeTables {
    Table64 first;
    Table64 second;
};

EncodeTables encodeTables(const FoldedDigits& digits) noexcept {
    static_assert(sizeof digits.first == 64 && sizeof digits.second == 64);
    return {table64(digits.first.data()), table64(digits.second.data())};
}

// Stores the digits of eight bytes, first and second digit in turn, those of
// the bytes whose bit is set in kept at the front; advances out past them.
inline void storePairs(v128_t pairs, unsigned kept, char*& out) noexcept {
    store(out, wasm_i8x16_swizzle(pairs, load(shuffles::keepPairs[kept].data())));
    out += 2 * std::popcount(kept);
}

// Whether the kernel takes the block of 16 bytes at p: bytes above 0x7F
// give no digits (each is skipped, or a white-space character it starts),
// except 0xC4 and 0xC5, which may start U+0131 and U+017F; a block with them
// is left to the byte-at-a-time code, and so is a block with any byte above
// 0x7F that is not followed by the two bytes that a character begun in it
// may still need, so that no character taken is cut by end.
inline bool takes(v128_t bytes, const unsigned char* p, const unsigned char* end) noexcept {
    return bitsOf(bytes) == 0 || (end - p >= 16 + 2 && !wasm_v128_any_true(wasm_i8x16_eq(
                                                           wasm_v128_and(bytes, bytesOf(0xFE)), bytesOf(0xC4))));
}

// Encodes 16 bytes that the kernel takes into their digits at out; returns the end of them.
inline char* encodeBlock(const EncodeTables& tables, v128_t bytes, char* out) noexcept {
    // Folded: bit 5 cleared where bit 6 is set (lower case to upper), then
    // the low six bits. (The shift of 16-bit lanes moves bit 6 of each byte
    // to its bit 5, and nothing else into that bit.) Bytes below 0x20 share
    // their places with letters, and bytes above 0x7F with any, and are
    // rejected by the comparison (signed, so that those above 0x7F are below
    // 0x20).
    const v128_t folded =
        wasm_v128_and(wasm_v128_andnot(bytes, wasm_v128_and(wasm_u16x8_shr(bytes, 1), bytesOf(0x20))), bytesOf(0x3F));
    const v128_t first = lookUp(tables.first, folded);
    const v128_t second = lookUp(tables.second, folded);
    const unsigned dropped = bitsOf(wasm_v128_or(first, wasm_i8x16_lt(bytes, bytesOf(0x20))));
    const v128_t low = wasm_i8x16_shuffle(first, second, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const v128_t high = wasm_i8x16_shuffle(first, second, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    if (dropped == 0) {
        store(out, low);
        store(out + 16, high);
        return out + 32;
    }
    const unsigned kept = ~dropped & 0xFFFFU;
    storePairs(low, kept & 0xFFU, out);
    storePairs(high, kept >> 8, out);
    return out;
}

struct EncodeOps {
    static constexpr std::size_t block = 16;

    static EncodeTables tables(const FoldedDigits& digits) noexcept { return encodeTables(digits); }

    static bool encodeBlock(const EncodeTables& tables, const unsigned char* p, const unsigned char* end,
                            char*& o) noexcept {
        const v128_t bytes = load(p);
        if (!takes(bytes, p, end)) {
            return false;
        }
        o = wasmKernel::encodeBlock(tables, bytes, o);
        return true;
    }

    // Lays out the 64 bytes from place: four windows, each one swizzle of
    // the 16 digits from where its digits begin (a separator's place is
    // beyond every index, so the swizzle leaves 0 there), and the
    // separators of the pattern added (its digits' places hold 0).
    static void layOutBlock(const PatternTables& pattern, std::uint32_t place, const char* d, char* o) noexcept {
        static_assert(windowSize == 16 && windowSeparator >= 16,
                      "a window is a register, a separator beyond every index");
        const std::uint64_t mask = pattern.masks.digitMask[place];
        const std::array<unsigned, 4> before = {0, static_cast<unsigned>(std::popcount(mask & 0xFFFFU)),
                                                static_cast<unsigned>(std::popcount(mask & 0xFFFFFFFFU)),
                                                static_cast<unsigned>(std::popcount(mask & 0xFFFFFFFFFFFFU))};
        for (std::size_t w = 0; w < 4; ++w) {
            const v128_t window = load(pattern.windows.windows[place + windowSize * w].data());
            const v128_t separators = load(pattern.places.places.data() + place + windowSize * w);
            store(o + windowSize * w, wasm_v128_or(wasm_i8x16_swizzle(load(d + before[w]), window), separators));
        }
    }
};

}  // namespace

std::unique_ptr<EncoderPart> makeEncoder(const FoldedDigits& digits, const LayoutPlaces& layout) {
    return makeEncoderOf<EncodeOps>(digits, layout);
}

}  // namespace vel::kernels::wasmKernel

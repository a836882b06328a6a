// The decoder's functions of the WebAssembly SIMD kernel.
#include <array>
#include <bit>
#include <cstdint>
#include <memory>

#include "shuffles.hpp"
#include "target.hpp"

namespace vel::kernels::wasmKernel {
namespace {

// The swizzles that keep the bytes of the second eight of a register: as
// shuffles::keepEight, each index moved up by eight.
constexpr auto keepSecondEight = [] {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    for (std::size_t mask = 0; mask < table.size(); ++mask) {
        for (std::size_t i = 0; i < 8; ++i) {
            table[mask][i] = static_cast<std::uint8_t>(shuffles::keepEight[mask][i] + 8);
        }
    }
    return table;
}();

// Stores the bytes of the 16 whose bit is set in kept, in order, at out (up
// to eight bytes past them may be written); advances out past them.
inline void storeKept(v128_t bytes, unsigned kept, unsigned char*& out) noexcept {
    const unsigned low = kept & 0xFFU;
    const unsigned high = kept >> 8;
    // One swizzle: the first eight kept in the low half, the second in the
    // high half.
    const v128_t indices =
        wasm_v128_load64_lane(keepSecondEight[high].data(), wasm_v128_load64_zero(shuffles::keepEight[low].data()), 1);
    const v128_t both = wasm_i8x16_swizzle(bytes, indices);
    wasm_v128_store64_lane(out, both, 0);
    out += std::popcount(low);
    wasm_v128_store64_lane(out, both, 1);
    out += std::popcount(high);
}

const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end, unsigned char*& kept) noexcept {
    const v128_t white = load(shuffles::whiteByLowNibble.data());
    const v128_t lowNibble = bytesOf(0x0F);
    unsigned char* k = kept;
    const auto keepBlock = [&](v128_t bytes) {
        const unsigned dropped =
            bitsOf(wasm_i8x16_eq(wasm_i8x16_swizzle(white, wasm_v128_and(bytes, lowNibble)), bytes));
        if (dropped == 0) {
            store(k, bytes);
            k += 16;
        } else {
            storeKept(bytes, ~dropped & 0xFFFFU, k);
        }
    };
    // Two blocks at a time while both are ASCII (one test for both), then
    // one.
    for (; end - p >= 32; p += 32) {
        const v128_t first = load(p);
        const v128_t second = load(p + 16);
        if (bitsOf(wasm_v128_or(first, second)) != 0) {
            break;
        }
        keepBlock(first);
        keepBlock(second);
    }
    for (; end - p >= 16; p += 16) {
        const v128_t bytes = load(p);
        if (bitsOf(bytes) != 0) {
            break;
        }
        keepBlock(bytes);
    }
    kept = k;
    return p;
}

// Decodes 16 pairs of any bytes, as the byte-at-a-time code does: a pair
// with a byte that is not ASCII or has no value there, or whose symbol is 0,
// gives no symbol. Kept out of the loop over digits, which it would crowd.
__attribute__((noinline)) char* decodeAnyPairs(const PairTables& tables, const unsigned char* bytes,
                                               char* out) noexcept {
    for (std::size_t pair = 0; pair < 16; ++pair) {
        const unsigned char first = bytes[2 * pair];
        const unsigned char second = bytes[2 * pair + 1];
        const unsigned firstValue = first < 0x80 ? tables.valueOfByte[first] : noValue;
        const unsigned secondValue = second < 0x80 ? tables.valueOfByte[second] : noValue;
        // A sign or a digit, then a digit, whose symbol is not rejected.
        const char symbol = firstValue <= minusValue && secondValue <= 9
                                ? tables.symbolOfValue[pairIndex(firstValue, secondValue)]
                                : '\0';
        *out = symbol;
        out += symbol != 0 ? 1 : 0;
    }
    return out;
}

std::size_t decodePairs(const PairTables& tables, const unsigned char* bytes, std::size_t count, char*& out) noexcept {
    static_assert(sizeof tables.symbolOfValue == 128);
    // pairIndex of two digits is their number: ten times the first and the
    // second, each pair one 16-bit lane, its first byte the low one.
    static_assert(pairIndex(1, 0) == 10 && pairIndex(0, 1) == 1);
    // Pairs of digits are looked up by their number, brought below 64 by one
    // step down: the symbols of the first 64 places are enough.
    static_assert(digitPairCycle <= 64 && pairIndex(9, 9) < digitPairCycle + 64);
    const Table64 symbolOfDigits = table64(tables.symbolOfValue.data());
    const v128_t cycle = bytesOf(static_cast<std::uint8_t>(digitPairCycle));
    const v128_t zeros = bytesOf('0');
    const v128_t nine = bytesOf(9);
    // Times 0x0A01, each 16-bit lane's high byte is ten times its low byte
    // plus its high byte: the pair's number (below 100, no carry).
    const v128_t numberOf = wasm_u16x8_splat(0x0A01);
    char* o = out;
    std::size_t used = 0;
    for (; count - used >= 32; used += 32) {
        const v128_t a = wasm_i8x16_sub(load(bytes + used), zeros);
        const v128_t b = wasm_i8x16_sub(load(bytes + used + 16), zeros);
        if (wasm_v128_any_true(wasm_u8x16_sub_sat(wasm_u8x16_max(a, b), nine))) {
            o = decodeAnyPairs(tables, bytes + used, o);
            continue;
        }
        // Only digits, as in code text: 16 pairs, each with a symbol. (A
        // number below the cycle stays: the step down wraps round.)
        const v128_t numbersA = wasm_u16x8_shr(wasm_i16x8_mul(a, numberOf), 8);
        const v128_t numbersB = wasm_u16x8_shr(wasm_i16x8_mul(b, numberOf), 8);
        v128_t numbers = wasm_u8x16_narrow_i16x8(numbersA, numbersB);
        numbers = wasm_u8x16_min(numbers, wasm_i8x16_sub(numbers, cycle));
        store(o, lookUp(symbolOfDigits, numbers));
        o += 16;
    }
    out = o;
    return used;
}

// Input bytes whose kept bytes are decoded before the next are kept: the
// kept bytes stay in the first level of cache between the two.
constexpr std::size_t fusedChunk = 2048;

const unsigned char* keepDecoded(const PairTables& tables, const unsigned char* p, const unsigned char* end,
                                 unsigned char* kept, std::size_t& count, char*& out) noexcept {
    std::size_t held = count;
    char* o = out;
    while (end - p >= 16) {
        const unsigned char* const stop = static_cast<std::size_t>(end - p) > fusedChunk ? p + fusedChunk : end;
        unsigned char* k = kept + held;
        const unsigned char* const from = p;
        p = keepAscii(p, stop, k);
        const auto size = static_cast<std::size_t>(k - kept);
        const std::size_t used = decodePairs(tables, kept, size, o);
        held = size - used;
        // The rest (fewer than 32) to the front.
        const v128_t rest0 = load(kept + used);
        const v128_t rest1 = load(kept + used + 16);
        store(kept, rest0);
        store(kept + 16, rest1);
        if (p == from || stop - p >= 16) {
            break;  // a block that is not ASCII
        }
    }
    count = held;
    out = o;
    return p;
}

class Decoder final : public DecoderPart {
public:
    explicit Decoder(const PairTables& tables) : tables_(tables) {}

    const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end,
                                   unsigned char*& kept) noexcept override {
        return wasmKernel::keepAscii(p, end, kept);
    }

    std::size_t decodePairs(const unsigned char* bytes, std::size_t count, char*& out) noexcept override {
        return wasmKernel::decodePairs(tables_, bytes, count, out);
    }

    const unsigned char* keepDecoded(const unsigned char* p, const unsigned char* end, unsigned char* kept,
                                     std::size_t& count, char*& out) noexcept override {
        return wasmKernel::keepDecoded(tables_, p, end, kept, count, out);
    }

private:
    const PairTables& tables_;
};

}  // namespace

std::unique_ptr<DecoderPart> makeDecoder(const PairTables& tables) {
    return std::make_unique<Decoder>(tables);
}

}  // namespace vel::kernels::wasmKernel

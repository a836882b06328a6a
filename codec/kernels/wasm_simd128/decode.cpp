// The decoder's functions of the WebAssembly SIMD kernel.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "target.hpp"
// (target.hpp first)
#include "driver.hpp"
#include "pairs.hpp"
#include "regular_layout.hpp"
#include "shuffles.hpp"

namespace vel::kernels {
namespace wasmKernel {
namespace {

using shuffles::keepSecondEight;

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

// The symbols of pairs of digits, 16 at a time.
class DigitPairs {
public:
    explicit DigitPairs(const PairTables& tables) noexcept
        : symbolOfDigits_(table64(tables.symbolOfValue.data())),
          cycle_(bytesOf(static_cast<std::uint8_t>(digitPairCycle))) {
        static_assert(sizeof tables.symbolOfValue == 128);
        // pairIndex of two digits is their number: ten times the first and
        // the second, each pair one 16-bit lane, its first byte the low one.
        static_assert(pairIndex(1, 0) == 10 && pairIndex(0, 1) == 1);
        // Pairs of digits are looked up by their number, brought below the
        // cycle by two steps down: the symbols of the first 48 places are
        // enough.
        static_assert(digitPairCycle <= 48 && pairIndex(9, 9) < 3 * digitPairCycle);
    }

    // The values of 32 bytes (each byte less '0'), set apart where one is
    // not a digit.
    [[nodiscard]] static bool allDigits(v128_t a, v128_t b) noexcept {
        return !wasm_v128_any_true(wasm_u8x16_sub_sat(wasm_u8x16_max(a, b), bytesOf(9)));
    }

    // Stores the symbols of the 16 pairs of digits whose values are a and
    // b (each pair has one) at o.
    void store(v128_t a, v128_t b, char* o) const noexcept {
        // Times 0x0A01, each 16-bit lane's high byte is ten times its low
        // byte plus its high byte: the pair's number (below 100, no carry).
        const v128_t numberOf = wasm_u16x8_splat(0x0A01);
        const v128_t numbersA = wasm_u16x8_shr(wasm_i16x8_mul(a, numberOf), 8);
        const v128_t numbersB = wasm_u16x8_shr(wasm_i16x8_mul(b, numberOf), 8);
        v128_t numbers = wasm_u8x16_narrow_i16x8(numbersA, numbersB);
        // (A number below the cycle stays: the step down wraps round.)
        numbers = wasm_u8x16_min(numbers, wasm_i8x16_sub(numbers, cycle_));
        numbers = wasm_u8x16_min(numbers, wasm_i8x16_sub(numbers, cycle_));
        const v128_t sixteen = bytesOf(16);
        v128_t symbols = wasm_i8x16_swizzle(symbolOfDigits_.part[0], numbers);
        numbers = wasm_i8x16_sub(numbers, sixteen);
        symbols = wasm_v128_or(symbols, wasm_i8x16_swizzle(symbolOfDigits_.part[1], numbers));
        numbers = wasm_i8x16_sub(numbers, sixteen);
        symbols = wasm_v128_or(symbols, wasm_i8x16_swizzle(symbolOfDigits_.part[2], numbers));
        wasm_v128_store(o, symbols);
    }

private:
    Table64 symbolOfDigits_;
    v128_t cycle_;
};

// digitsFrom64: the bytes from the 64th on are all digits (kept from periods
// of a regular layout), which need no test.
std::size_t decodePairs(const PairTables& tables, const unsigned char* bytes, std::size_t count, char*& out,
                        bool digitsFrom64) noexcept {
    const DigitPairs digitPairs(tables);
    const v128_t zeros = bytesOf('0');
    char* o = out;
    std::size_t used = 0;
    for (; count - used >= 32; used += 32) {
        const v128_t a = wasm_i8x16_sub(load(bytes + used), zeros);
        const v128_t b = wasm_i8x16_sub(load(bytes + used + 16), zeros);
        if (!(digitsFrom64 && used >= 64) && !DigitPairs::allDigits(a, b)) {
            o = decodeAnyPairs(tables, bytes + used, 16, o);
            continue;
        }
        // Only digits, as in code text: 16 pairs, each with a symbol.
        digitPairs.store(a, b, o);
        o += 16;
    }
    out = o;
    return used;
}

// Code text in a regular layout (see regular_layout.hpp): each period
// checked 16 bytes at a time, and the digits of each 16 moved to the kept
// bytes by one swizzle, made for the phase.
class RegularLayout : public regularLayout::Layout<RegularLayout> {
public:
    // The bytes a period reads from its start: whole blocks of 16, the last
    // into the next period.
    [[nodiscard]] std::size_t reach() const noexcept { return blocks_ * blockBytes; }

    // Whether the period from p on (reach() bytes) holds: every byte where
    // the pattern has a digit a digit, every other byte the pattern's.
    [[nodiscard]] bool holds(const unsigned char* p) const noexcept {
        v128_t bad = wasm_i64x2_const(0, 0);
        for (std::size_t b = 0; b < blocks_; ++b) {
            bad = wasm_v128_or(bad, mismatch(load(p + b * blockBytes), block_[b]));
        }
        return !wasm_v128_any_true(bad);
    }

    // Keeps the digits of the periods from p on while they hold, start
    // before stop and have reach() bytes before end, at k on, advancing k
    // past them (writing up to 16 bytes past); returns where it stopped.
    const unsigned char* keepPeriods(const unsigned char* p, const unsigned char* stop, const unsigned char* end,
                                     unsigned char*& k) const noexcept {
        static_assert(regularLayout::minPeriod == 4 * blockBytes && maxBlocks == 16);
        return keepPeriods(p, stop, end, k, std::make_index_sequence<maxBlocks - 3>());
    }

private:
    friend class regularLayout::Layout<RegularLayout>;

    static constexpr std::size_t blockBytes = regularLayout::blockBytes;
    static constexpr std::size_t maxBlocks = (regularLayout::maxPeriod + blockBytes - 1) / blockBytes;
    static_assert(maxBlocks * blockBytes <= regularLayout::maxPeriod + regularLayout::copyReach);

    // A block of a period: the pattern's bytes (digitPlace for a digit),
    // the most that each byte may differ from them (9 for a digit, else 0),
    // the swizzle that brings its digits to the front (0xFF elsewhere), and
    // where they go among the period's digits.
    struct Block {
        v128_t expected;
        v128_t limits;
        v128_t digits;
        std::size_t to;
    };

    // keepPeriods with the loop over blocks unrolled for each number of
    // blocks that a period may have (4 to maxBlocks).
    template <std::size_t... fewer>
    const unsigned char* keepPeriods(const unsigned char* p, const unsigned char* stop, const unsigned char* end,
                                     unsigned char*& k,
                                     std::index_sequence<fewer...> /*counts less 4*/) const noexcept {
        const unsigned char* stopped = p;
        static_cast<void>(((blocks_ == fewer + 4 && (stopped = keepEach<fewer + 4>(p, stop, end, k), true)) || ...));
        return stopped;
    }

    // keepPeriods for periods of `blocks` blocks. The blocks' vectors are
    // copied first, to be held in registers: read from the layout in the
    // loop, they would be read again after every store of digits, which
    // may write anywhere.
    template <std::size_t blocks>
    const unsigned char* keepEach(const unsigned char* p, const unsigned char* stop, const unsigned char* end,
                                  unsigned char*& kept) const noexcept {
        const std::size_t period = this->period();
        std::array<Block, blocks> held;
        std::copy_n(block_.begin(), blocks, held.begin());
        unsigned char* k = kept;
        while (p < stop && static_cast<std::size_t>(end - p) >= blocks * blockBytes) {
            v128_t bad = wasm_i64x2_const(0, 0);
            for (std::size_t b = 0; b < blocks; ++b) {
                const Block& block = held[b];
                const v128_t bytes = load(p + b * blockBytes);
                bad = wasm_v128_or(bad, mismatch(bytes, block));
                store(k + block.to, wasm_i8x16_swizzle(bytes, block.digits));
            }
            if (wasm_v128_any_true(bad)) {
                break;
            }
            k += digits_;
            p += period;
        }
        kept = k;
        return p;
    }

    // Not zero in some byte where a block of a period differs from the
    // pattern: a digit's byte xor '0' is its value (up to 9), a byte equal
    // to the pattern's gives 0, and anything else more.
    [[nodiscard]] static v128_t mismatch(v128_t bytes, const Block& block) noexcept {
        return wasm_u8x16_sub_sat(wasm_v128_xor(bytes, block.expected), block.limits);
    }

    // Makes the blocks of the phase taken.
    void turned() noexcept {
        const std::size_t period = this->period();
        blocks_ = (period + blockBytes - 1) / blockBytes;
        std::size_t digits = 0;
        for (std::size_t b = 0; b < blocks_; ++b) {
            std::array<std::uint8_t, blockBytes> expected{};
            std::array<std::uint8_t, blockBytes> limits{};
            std::array<std::uint8_t, blockBytes> take{};
            take.fill(0xFF);
            block_[b].to = digits;
            std::size_t taken = 0;
            for (std::size_t i = 0; i < blockBytes; ++i) {
                const std::size_t at = b * blockBytes + i;
                const unsigned char byte = place(at);
                expected[i] = byte;
                const bool digit = byte == regularLayout::digitPlace;
                limits[i] = digit ? 9 : 0;
                if (digit && at < period) {
                    take[taken++] = static_cast<std::uint8_t>(i);
                }
            }
            digits += taken;
            block_[b].expected = load(expected.data());
            block_[b].limits = load(limits.data());
            block_[b].digits = load(take.data());
        }
        digits_ = digits;
    }

    std::size_t blocks_ = 0;
    std::size_t digits_ = 0;
    std::array<Block, maxBlocks> block_{};
};

// The regular layout of code text, learned once the input is long.
struct DecodeOps {
    using Layout = RegularLayout;
    static constexpr std::size_t block = 16;
    static constexpr auto keepAscii = &wasmKernel::keepAscii;
    static constexpr auto decodePairs = &wasmKernel::decodePairs;
};

}  // namespace
}  // namespace wasmKernel

// A module with this kernel loads only where the engine runs its SIMD.
// NOLINTNEXTLINE(readability-identifier-naming): the kernel's name
extern const Kernel wasm_simd128{"wasm_simd128", []() noexcept { return true; }, wasmKernel::makeEncoder,
                                 makeDecoderOf<wasmKernel::DecodeOps>};

}  // namespace vel::kernels

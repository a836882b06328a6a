// The decoder's functions of the portable kernel: eight bytes at a time.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "portable.hpp"
// (portable.hpp first)
#include "driver.hpp"
#include "pairs.hpp"
#include "regular_layout.hpp"
#include "whitespace.hpp"
#include "words.hpp"

namespace vel::kernels {
namespace portableKernel {
namespace {

using words::Word;

// The high bit of every white-space byte of a word of ASCII bytes: tab to
// carriage return, and the space. (Each range is "at least its first byte"
// without "at least the byte after its last".)
constexpr Word whiteSpace(Word ascii) noexcept {
    const auto atLeast = [ascii](std::uint8_t least) { return ascii + words::repeat(0x80 - least); };
    return ((atLeast('\t') ^ atLeast('\r' + 1)) | (atLeast(' ') ^ atLeast(' ' + 1))) & words::highBits;
}

constexpr bool whiteSpaceAgrees() {
    for (unsigned byte = 0; byte < 0x80; ++byte) {
        // The byte, then a space, then letters.
        const Word w = (words::repeat('A') & ~Word{0xFFFF}) | Word{' '} << 8 | byte;
        const Word expected = (whitespace::isAsciiWhiteSpace(static_cast<unsigned char>(byte)) ? 0x80U : 0U) | 0x8000U;
        if (whiteSpace(w) != expected) {
            return false;
        }
    }
    return true;
}
static_assert(whiteSpaceAgrees());

// The high bit of every byte that is not an ASCII digit, or (where a byte
// is not ASCII) some high bit. (Within each byte: below '0', above '9', or
// 0x80 and more; a carry out of a byte of 0x80 or more only touches the
// next byte.)
constexpr Word notDigits(Word w) noexcept {
    return (~((w | words::highBits) - words::repeat('0')) | (w + words::repeat(0x7F - '9')) | w) & words::highBits;
}

constexpr bool notDigitsAgrees() {
    for (unsigned byte = 0; byte < 0x100; ++byte) {
        for (unsigned place = 0; place < 8; ++place) {
            const Word w = (words::repeat('7') & ~(Word{0xFF} << (8 * place))) | Word{byte} << (8 * place);
            if ((notDigits(w) == 0) != (byte >= '0' && byte <= '9')) {
                return false;
            }
        }
    }
    return true;
}
static_assert(notDigitsAgrees());

// Keeps the bytes of the word w read at `at` (eight ASCII bytes) that are
// not white space at k, advancing k; writes 16 bytes from k on, and reads
// words::spliceReach bytes from at on.
inline void keepWord(unsigned char*& k, const unsigned char* at, Word w) noexcept {
    const unsigned drop = words::gatherHighBits(whiteSpace(w));
    const words::Splice& splice = words::spliceTable[drop];
    if (splice.fits) {
        words::store(k, w);
        for (std::size_t i = 0; i < words::spliceStores; ++i) {
            std::memcpy(k + splice.from[i] - (i + 1), at + splice.from[i], words::wordBytes);
        }
    } else {
        words::store(k, words::squeeze(w, words::squeezeTable.steps[drop]));
    }
    k += splice.kept;
}

const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end, unsigned char*& kept) noexcept {
    unsigned char* k = kept;
    // Two words at a time, with the bytes that the second reads behind them.
    constexpr std::size_t block = 2 * words::wordBytes;
    constexpr std::size_t reach = words::wordBytes + words::spliceReach;
    for (; static_cast<std::size_t>(end - p) >= reach; p += block) {
        const Word first = words::load(p);
        const Word second = words::load(p + words::wordBytes);
        if (((first | second) & words::highBits) != 0) {
            break;
        }
        keepWord(k, p, first);
        keepWord(k, p + words::wordBytes, second);
    }
    kept = k;
    return p;
}

std::size_t decodePairs(const PairTables& tables, const unsigned char* bytes, std::size_t count, char*& out) noexcept {
    static_assert(pairIndex(1, 0) == 10 && pairIndex(0, 1) == 1, "the value of two digits is their number");
    char* o = out;
    // Four pairs of digits: each pair's number in its first byte.
    const auto digitPairs = [&tables, &o](Word w) {
        const Word values = w & words::repeat(0x0F);
        const Word numbers = values * 10 + (values >> 8);
        for (unsigned pair = 0; pair < 4; ++pair) {
            o[pair] = tables.symbolOfValue[numbers >> (16 * pair) & 0xFF];
        }
        o += 4;
    };
    std::size_t used = 0;
    constexpr std::size_t block = 2 * words::wordBytes;
    for (; count - used >= block; used += block) {
        const Word first = words::load(bytes + used);
        const Word second = words::load(bytes + used + words::wordBytes);
        if ((notDigits(first) | notDigits(second)) == 0) {
            digitPairs(first);
            digitPairs(second);
        } else {
            o = decodeAnyPairs(tables, bytes + used, 8, o);
        }
    }
    out = o;
    return used;
}

// The symbols of two pairs of digits at once, by the number of the four
// digits (100 times the first pair's number, plus the second's): every pair
// of digits has a symbol.
struct TwoPairs {
    static constexpr std::size_t size = 10000;
    std::array<std::array<char, 2>, size> symbols;
};

// Whether every pair of digits has a symbol; if so, fills twoPairs.
bool fillTwoPairs(TwoPairs& twoPairs, const PairTables& tables) noexcept {
    for (unsigned number = 0; number < 100; ++number) {
        if (tables.symbolOfValue[pairIndex(number / 10, number % 10)] == '\0') {
            return false;
        }
    }
    for (unsigned first = 0; first < 100; ++first) {
        for (unsigned second = 0; second < 100; ++second) {
            twoPairs.symbols[100 * first + second] = {tables.symbolOfValue[pairIndex(first / 10, first % 10)],
                                                      tables.symbolOfValue[pairIndex(second / 10, second % 10)]};
        }
    }
    return true;
}

// The high bit of every byte of w that is not an ASCII digit, or some high
// bit, given values = w ^ '0' in every byte.
constexpr Word notDigitValues(Word values) noexcept {
    return (values + words::repeat(0x80 - 10)) | values;
}

// The multiplier that puts the number of each pair of digits in the second
// byte of the pair: ten times the first digit plus the second.
constexpr Word pairWeights = 0x0A01U;

// Four pairs of ASCII digits: their values (each byte less '0'), and
// pairWeights (passed in as a value the compiler does not see, so that it
// multiplies once rather than with shifts and adds).
inline void digitPairsByTwo(const TwoPairs& twoPairs, Word values, Word weights, char*& o) noexcept {
    // The number of pair i in byte 2i + 1 (no byte overflows), moved to
    // byte 2i and alone in its 16 bits; then two pairs' number of four
    // digits in bits 16 to 31 and 48 to 63.
    const Word numbers = (values * weights) >> 8 & 0x00FF00FF00FF00FFULL;
    const Word fours = numbers * (1U + (100U << 16U));
    std::memcpy(o, twoPairs.symbols[static_cast<std::uint32_t>(fours) >> 16].data(), 2);
    std::memcpy(o + 2, twoPairs.symbols[fours >> 48].data(), 2);
    o += 4;
}

// Code text in a regular layout (see regular_layout.hpp): each period
// checked a word at a time, its runs of digits copied 16 bytes at a time.
class RegularLayout : public regularLayout::Layout<RegularLayout> {
public:
    // The bytes a period reads from its start: the checks read whole words
    // past its end (into the next period), and each run is copied 16 bytes
    // at a time.
    [[nodiscard]] std::size_t reach() const noexcept { return period() + copyBytes; }

    // Whether the period from p on (reach() bytes) holds: every byte where
    // the pattern has a digit a digit, every other byte the pattern's.
    [[nodiscard]] bool holds(const unsigned char* p) const noexcept { return Periods(*this).hold(p); }

    // Keeps the periods that hold from p on and start at most `room` bytes
    // after it (reach() bytes there from each start) at k, advancing k;
    // returns the start of the first period not kept.
    const unsigned char* keepWhileHolding(const unsigned char* p, std::size_t room, unsigned char*& k) const noexcept {
        const Periods periods(*this);
        const unsigned char* const last = p + room;
        unsigned char* to = k;
        for (; p <= last && periods.hold(p); p += periods.period) {
            to = periods.keep(p, to);
        }
        k = to;
        return p;
    }

    // The high bit set in some byte where a word's bytes differ from what
    // the pattern expects, given the pattern's bytes and the limits.
    static constexpr Word mismatch(Word w, Word expected, Word limits) noexcept {
        // A digit's byte xor '0' is its value (below 10) and a byte equal to
        // the pattern's gives 0; anything else is at least 10 (or at least
        // 1), so that adding 0x76 (or 0x7F) sets its high bit, unless that
        // is set already. A carry out of a byte comes only from one whose
        // high bit is set.
        const Word d = w ^ expected;
        return (d + limits) | d;
    }

    static constexpr unsigned char digitLimit = 0x80 - 10;
    static constexpr unsigned char otherLimit = 0x80 - 1;

    // The limits for a word of places (each digitPlace or a byte of ASCII
    // white space): digitLimit where a digit goes, else otherLimit. (A place
    // xor digitPlace is 0 for a digit and from 1 to 0x7F for the others.)
    static constexpr Word limitsOf(Word places) noexcept {
        const Word others =
            ((places ^ words::repeat(regularLayout::digitPlace)) + words::repeat(0x7F)) & words::highBits;
        return words::repeat(digitLimit) + (others >> 7) * (otherLimit - digitLimit);
    }

private:
    friend class regularLayout::Layout<RegularLayout>;

    static constexpr std::size_t wordBytes = words::wordBytes;
    static constexpr std::size_t copyBytes = regularLayout::copyReach;
    static_assert(regularLayout::digitPlace == '0');

    // Makes the words and copies of the phase taken.
    void turned() noexcept {
        const std::size_t period = this->period();
        words_ = static_cast<std::uint32_t>((period + wordBytes - 1) / wordBytes);
        // The places of the period in the phase taken, then those of the
        // next period up to the end of the last word.
        std::array<unsigned char, maxWords * wordBytes> places;
        placesTaken(places.data(), words_ * wordBytes);
        for (std::size_t w = 0; w < words_; ++w) {
            expected_[w] = words::load(places.data() + w * wordBytes);
            limits_[w] = limitsOf(expected_[w]);
        }
        copies_ = 0;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < period;) {
            if (places[i] != regularLayout::digitPlace) {
                ++i;
                continue;
            }
            std::size_t run = 1;
            while (i + run < period && run < copyBytes && places[i + run] == regularLayout::digitPlace) {
                ++run;
            }
            copy_[copies_++] = {static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(kept)};
            kept += run;
            i += run;
        }
        digits_ = static_cast<std::uint32_t>(kept);
        // A whole number of times copiesAtOnce copies, for keep: the last
        // again (the same bytes to the same place) to make it up.
        while (copies_ % copiesAtOnce != 0) {
            copy_[copies_] = copy_[copies_ - 1];
            ++copies_;
        }
    }

    struct Copy {
        std::uint16_t from;
        std::uint16_t to;
    };

    // What the checks and copies of periods read of the layout, held apart
    // from what the copies' stores may write.
    struct Periods {
        explicit Periods(const RegularLayout& layout) noexcept
            : period(layout.period()),
              words(layout.words_),
              copies(layout.copies_),
              digits(layout.digits_),
              expected(layout.expected_.data()),
              limits(layout.limits_.data()),
              copy(layout.copy_.data()) {}

        [[nodiscard]] bool hold(const unsigned char* p) const noexcept {
            Word bad = 0;
            for (std::size_t w = 0; w < words; ++w) {
                bad |= mismatch(words::load(p + w * wordBytes), expected[w], limits[w]);
            }
            return (bad & words::highBits) == 0;
        }

        // Copies the digits of a period that holds from p on to k; returns
        // the end of them (and writes up to copyBytes bytes past it).
        unsigned char* keep(const unsigned char* p, unsigned char* k) const noexcept {
            for (std::size_t c = 0; c < copies; c += copiesAtOnce) {
                for (std::size_t i = 0; i < copiesAtOnce; ++i) {
                    std::memcpy(k + copy[c + i].to, p + copy[c + i].from, copyBytes);
                }
            }
            return k + digits;
        }

        std::size_t period;
        std::size_t words;
        std::size_t copies;
        std::size_t digits;
        const Word* expected;
        const Word* limits;
        const Copy* copy;
    };

    // The copies that keep makes in a row. (A period has at most half its
    // bytes' runs of digits, or if one run, at most maxPeriod / copyBytes
    // pieces of it.)
    static constexpr std::size_t copiesAtOnce = 4;
    static_assert(regularLayout::maxPeriod / 2 + copiesAtOnce - 1 <= regularLayout::maxPeriod);
    static constexpr std::size_t maxWords = regularLayout::maxPeriod / wordBytes + 1;
    std::uint32_t words_ = 0;
    std::uint32_t copies_ = 0;
    std::uint32_t digits_ = 0;
    std::array<Word, maxWords> expected_{};
    std::array<Word, maxWords> limits_{};
    std::array<Copy, regularLayout::maxPeriod> copy_{};
};

constexpr bool mismatchAgrees() {
    for (unsigned byte = 0; byte < 0x100; ++byte) {
        for (unsigned place = 0; place < 8; ++place) {
            const unsigned shift = 8 * place;
            const Word others = words::repeat('0') & ~(Word{0xFF} << shift);
            const Word w = others | Word{byte} << shift;
            // A digit's place, then a place of white space (here a space).
            const Word digitsExpected = words::repeat('0');
            const Word digitLimits = words::repeat(RegularLayout::digitLimit);
            if (((RegularLayout::mismatch(w, digitsExpected, digitLimits) & words::highBits) == 0) !=
                (byte >= '0' && byte <= '9')) {
                return false;
            }
            const Word spaceExpected = others | Word{' '} << shift;
            const Word spaceLimits = (digitLimits & ~(Word{0xFF} << shift)) | Word{RegularLayout::otherLimit} << shift;
            const Word withDigit = others | Word{'0' + byte % 10} << shift;
            if (((RegularLayout::mismatch(w, spaceExpected, spaceLimits) & words::highBits) == 0) != (byte == ' ') ||
                (RegularLayout::mismatch(withDigit, spaceExpected, spaceLimits) & words::highBits) == 0) {
                return false;
            }
        }
    }
    return true;
}
static_assert(mismatchAgrees());

constexpr bool limitsAgree() {
    for (unsigned byte = 0; byte < 0x80; ++byte) {
        if (!whitespace::isAsciiWhiteSpace(static_cast<unsigned char>(byte))) {
            continue;
        }
        for (unsigned place = 0; place < 8; ++place) {
            // The white byte among digits' places, and a digit's place among
            // white bytes.
            const Word mask = Word{0xFF} << (8 * place);
            const Word digits = words::repeat(regularLayout::digitPlace);
            const Word limits = words::repeat(RegularLayout::digitLimit);
            const Word others = words::repeat(RegularLayout::otherLimit);
            if (RegularLayout::limitsOf((digits & ~mask) | (words::repeat(byte) & mask)) !=
                    ((limits & ~mask) | (others & mask)) ||
                RegularLayout::limitsOf((words::repeat(byte) & ~mask) | (digits & mask)) !=
                    ((others & ~mask) | (limits & mask))) {
                return false;
            }
        }
    }
    return true;
}
static_assert(limitsAgree());

// Input bytes whose kept bytes are decoded before the next are kept: the
// kept bytes stay in the first level of cache between the two.
constexpr std::size_t fusedChunk = 2048;

// What a decoder takes once its input is long.
struct LongInput {
    TwoPairs twoPairs;
    Word pairWeights = portableKernel::pairWeights;
    RegularLayout layout;
};

const unsigned char* keepDecoded(const PairTables& tables, LongInput& state, const unsigned char* p,
                                 const unsigned char* end, unsigned char* kept, std::size_t& count,
                                 char*& out) noexcept {
    constexpr std::size_t block = 2 * words::wordBytes;
    std::size_t held = count;
    char* o = out;
    RegularLayout& layout = state.layout;
    const Word weights = state.pairWeights;
    bool regular = layout.resume(p, end);
    // Two words at a time, with the bytes that the second reads behind them.
    constexpr std::size_t behind = words::wordBytes + words::spliceReach - block;
    while (static_cast<std::size_t>(end - p) >= block + behind) {
        const unsigned char* const stop =
            static_cast<std::size_t>(end - p) > fusedChunk + behind ? p + fusedChunk : end - behind;
        const unsigned char* const from = p;
        unsigned char* k = kept + held;
        // The kept bytes from here on may be any bytes (the general path kept
        // them, or regular periods after it).
        std::size_t anyFrom = SIZE_MAX;
        while (stop - p >= static_cast<std::ptrdiff_t>(block)) {
            if (regular) {
                // The periods that start in this chunk with the bytes they
                // read there.
                const std::ptrdiff_t inChunk = stop - p - static_cast<std::ptrdiff_t>(block);
                const std::ptrdiff_t inPass = end - p - static_cast<std::ptrdiff_t>(layout.reach());
                if (inPass >= 0) {
                    p = layout.keepWhileHolding(p, static_cast<std::size_t>(std::min(inChunk, inPass)), k);
                    if (stop - p < static_cast<std::ptrdiff_t>(block)) {
                        continue;
                    }
                }
                regular = false;
                layout.endedAt(p, end);
            } else if (layout.learnWhenDue(p, end)) {
                regular = true;
                continue;
            }
            const Word first = words::load(p);
            const Word second = words::load(p + words::wordBytes);
            if (((first | second) & words::highBits) != 0) {
                break;
            }
            anyFrom = std::min(anyFrom, static_cast<std::size_t>(k - kept));
            keepWord(k, p, first);
            keepWord(k, p + words::wordBytes, second);
            p += block;
            layout.passed(block);
        }
        const auto size = static_cast<std::size_t>(k - kept);
        const auto anyBlock = [&](std::size_t at) {
            const Word first = words::load(kept + at) ^ words::repeat('0');
            const Word second = words::load(kept + at + words::wordBytes) ^ words::repeat('0');
            if (((notDigitValues(first) | notDigitValues(second)) & words::highBits) == 0) {
                digitPairsByTwo(state.twoPairs, first, weights, o);
                digitPairsByTwo(state.twoPairs, second, weights, o);
            } else {
                o = decodeAnyPairs(tables, kept + at, 8, o);
            }
        };
        // The first block may hold bytes kept before; between it and
        // anyFrom, the bytes that regular periods kept are digits.
        std::size_t used = 0;
        if (size >= block) {
            anyBlock(0);
            used = block;
        }
        for (const std::size_t digitsEnd = std::min(size, anyFrom); used + block <= digitsEnd; used += block) {
            digitPairsByTwo(state.twoPairs, words::load(kept + used) ^ words::repeat('0'), weights, o);
            digitPairsByTwo(state.twoPairs, words::load(kept + used + words::wordBytes) ^ words::repeat('0'), weights,
                            o);
        }
        for (; used + block <= size; used += block) {
            anyBlock(used);
        }
        // The rest (fewer than a block) to the front.
        held = size - used;
        const Word rest0 = words::load(kept + used);
        const Word rest1 = words::load(kept + used + words::wordBytes);
        words::store(kept, rest0);
        words::store(kept + words::wordBytes, rest1);
        if (p == from || stop - p >= static_cast<std::ptrdiff_t>(block)) {
            break;  // a block that is not ASCII
        }
    }
    if (regular) {
        layout.pauseAt(p, end);
    }
    count = held;
    out = o;
    return p;
}

class DecodeOps {
public:
    explicit DecodeOps(const PairTables& tables) : tables_(tables) {}

    static const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end,
                                          unsigned char*& kept) noexcept {
        return portableKernel::keepAscii(p, end, kept);
    }

    static std::size_t decodePairs(const PairTables& tables, const unsigned char* bytes, std::size_t count, char*& out,
                                   bool /*digitsFrom64*/) noexcept {
        return portableKernel::decodePairs(tables, bytes, count, out);
    }

    const unsigned char* keepDecoded(const unsigned char* p, const unsigned char* end, unsigned char* kept,
                                     std::size_t& count, char*& out) const noexcept {
        if (long_ == nullptr) {
            return p;
        }
        return portableKernel::keepDecoded(tables_, *long_, p, end, kept, count, out);
    }

    void inputIsLong() noexcept {
        std::unique_ptr<LongInput> made(new (std::nothrow) LongInput);
        if (made != nullptr && fillTwoPairs(made->twoPairs, tables_)) {
            long_ = std::move(made);
        }
    }

private:
    const PairTables& tables_;
    // The symbols of two pairs at once and the layout of the code text,
    // taken and made once the input is long (without memory for them, the
    // part goes on without).
    std::unique_ptr<LongInput> long_;
};

}  // namespace
}  // namespace portableKernel

const Kernel portable{"portable", []() noexcept { return true; }, portableKernel::makeEncoder,
                      makeDecoderOf<portableKernel::DecodeOps>};

}  // namespace vel::kernels

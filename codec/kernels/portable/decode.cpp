// The decoder's functions of the portable kernel: eight bytes at a time.
#include <cstdint>

#include "kernel.hpp"
#include "portable.hpp"
#include "whitespace.hpp"
#include "words.hpp"

namespace vel::kernels::portableKernel {
namespace {

using words::Word;

// The high bit of every white-space byte of a word of ASCII bytes: tab to
// carriage return, and the space.
constexpr Word whiteSpace(Word ascii) noexcept {
    const Word controls = words::atLeast(ascii, '\t') & ~words::atLeast(ascii, '\r' + 1);
    const Word space = words::atLeast(ascii, ' ') & ~words::atLeast(ascii, ' ' + 1);
    return controls | space;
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

// Whether all eight bytes are ASCII digits. (Within each byte: at least
// '0', at most '9', and below 0x80; a carry out of a byte of 0x80 or more
// only spoils a word that fails anyway.)
constexpr bool allDigits(Word w) noexcept {
    const Word digitBits =
        ((w | words::highBits) - words::repeat('0')) & ~(w + words::repeat(0x7F - '9')) & ~w & words::highBits;
    return digitBits == words::highBits;
}

constexpr bool allDigitsAgrees() {
    for (unsigned byte = 0; byte < 0x100; ++byte) {
        for (unsigned place = 0; place < 8; ++place) {
            const Word w = (words::repeat('7') & ~(Word{0xFF} << (8 * place))) | Word{byte} << (8 * place);
            if (allDigits(w) != (byte >= '0' && byte <= '9')) {
                return false;
            }
        }
    }
    return true;
}
static_assert(allDigitsAgrees());

}  // namespace

const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end, unsigned char*& kept) noexcept {
    unsigned char* k = kept;
    while (end - p >= static_cast<std::ptrdiff_t>(words::wordBytes)) {
        const Word w = words::load(p);
        if ((w & words::highBits) != 0) {
            break;
        }
        const unsigned keep = words::gatherHighBits(~whiteSpace(w) & words::highBits);
        words::store(k, words::squeeze(w, words::squeezeTable.steps[keep]));
        k += words::squeezeTable.count[keep];
        p += words::wordBytes;
    }
    kept = k;
    return p;
}

std::size_t decodePairs(const PairTables& tables, const unsigned char* bytes, std::size_t count, char*& out) noexcept {
    static_assert(pairIndex(1, 0) == 10 && pairIndex(0, 1) == 1, "the value of two digits is their number");
    char* o = out;
    std::size_t used = 0;
    for (; count - used >= words::wordBytes; used += words::wordBytes) {
        const Word w = words::load(bytes + used);
        if (allDigits(w)) {
            // Four pairs of digits: each pair's number in its first byte.
            const Word values = w & words::repeat(0x0F);
            const Word numbers = values * 10 + (values >> 8);
            for (unsigned pair = 0; pair < 4; ++pair) {
                o[pair] = tables.symbolOfValue[numbers >> (16 * pair) & 0xFF];
            }
            o += 4;
            continue;
        }
        for (unsigned pair = 0; pair < 4; ++pair) {
            const unsigned char first = bytes[used + 2 * pair];
            const unsigned char second = bytes[used + 2 * pair + 1];
            const unsigned firstValue = first < 0x80 ? tables.valueOfByte[first] : noValue;
            const unsigned secondValue = second < 0x80 ? tables.valueOfByte[second] : noValue;
            // A sign or a digit, then a digit.
            if (firstValue <= minusValue && secondValue <= 9) {
                *o++ = tables.symbolOfValue[pairIndex(firstValue, secondValue)];
            }
        }
    }
    out = o;
    return used;
}

}  // namespace vel::kernels::portableKernel

// The decoder's functions of the portable kernel: eight bytes at a time.
#include <cstdint>
#include <cstring>
#include <memory>

#include "kernel.hpp"
#include "portable.hpp"
#include "whitespace.hpp"
#include "words.hpp"

namespace vel::kernels::portableKernel {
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

const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end, unsigned char*& kept) noexcept {
    unsigned char* k = kept;
    // The word w read at `at`: the bytes after a dropped one are read from
    // there again, moved down.
    const auto keepWord = [&k](const unsigned char* at, Word w) {
        const unsigned drop = words::gatherHighBits(whiteSpace(w));
        const words::Splice& splice = words::spliceTable[drop];
        if (splice.fits) {
            words::store(k, w);
            for (std::size_t i = 0; i < words::spliceStores; ++i) {
                std::memcpy(k + splice.at[i], at + splice.from[i], words::wordBytes);
            }
        } else {
            words::store(k, words::squeeze(w, words::squeezeTable.steps[drop]));
        }
        k += splice.kept;
    };
    // Two words at a time, with a word more to read behind them.
    constexpr std::size_t block = 2 * words::wordBytes;
    for (; static_cast<std::size_t>(end - p) >= block + words::wordBytes; p += block) {
        const Word first = words::load(p);
        const Word second = words::load(p + words::wordBytes);
        if (((first | second) & words::highBits) != 0) {
            break;
        }
        keepWord(p, first);
        keepWord(p + words::wordBytes, second);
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
    // Four pairs of any bytes.
    const auto anyPairs = [&tables, &o](const unsigned char* pairs) {
        for (std::size_t pair = 0; pair < 4; ++pair) {
            const unsigned char first = pairs[2 * pair];
            const unsigned char second = pairs[2 * pair + 1];
            const unsigned firstValue = first < 0x80 ? tables.valueOfByte[first] : noValue;
            const unsigned secondValue = second < 0x80 ? tables.valueOfByte[second] : noValue;
            // A sign or a digit, then a digit.
            if (firstValue <= minusValue && secondValue <= 9) {
                *o++ = tables.symbolOfValue[pairIndex(firstValue, secondValue)];
            }
        }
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
            anyPairs(bytes + used);
            anyPairs(bytes + used + words::wordBytes);
        }
    }
    out = o;
    return used;
}

class Decoder final : public DecoderPart {
public:
    explicit Decoder(const PairTables& tables) : tables_(tables) {}

    const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end,
                                   unsigned char*& kept) noexcept override {
        return portableKernel::keepAscii(p, end, kept);
    }

    std::size_t decodePairs(const unsigned char* bytes, std::size_t count, char*& out) noexcept override {
        return portableKernel::decodePairs(tables_, bytes, count, out);
    }

private:
    const PairTables& tables_;
};

}  // namespace

std::unique_ptr<DecoderPart> makeDecoder(const PairTables& tables) {
    return std::make_unique<Decoder>(tables);
}

}  // namespace vel::kernels::portableKernel

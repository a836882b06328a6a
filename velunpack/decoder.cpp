#include "velunpack/decoder.hpp"

#include <cstring>

#include "cipher/cipher.hpp"
#include "cipher/whitespace.hpp"
#include "velunpack/vectors.hpp"

namespace velunpack {
namespace {

constexpr std::size_t passLimit = 16384;

// Bytes that the vector path may store past the end of what it produces.
constexpr std::size_t vectorSlack = 64;

constexpr std::uint64_t highBits = 0x8080808080808080ULL;

// Copies the bytes from p to end that are not white space to kept. Stops
// early, without consuming it, at a character that end cuts short unless
// the input ends there (final).
const unsigned char* keepBytes(const Decoder& decoder, const unsigned char* p, const unsigned char* end, bool final,
                               unsigned char*& kept) noexcept {
    unsigned char* k = kept;
    const auto one = [&](unsigned char byte) {
        *k = byte;
        k += cipher::isAsciiWhiteSpace(byte) ? 0 : 1;
    };
#if VEL_VECTOR_PATHS
    const unsigned char* vectorsFrom = p;  // where the vector path takes over again
#else
    static_cast<void>(decoder);
#endif
    while (p < end) {
#if VEL_VECTOR_PATHS
        if (decoder.vectors && p >= vectorsFrom) {
            // Whole blocks of ASCII; the portable code takes the next block
            // when it holds other bytes.
            p = vectors::keepAscii(p, end, k);
            vectorsFrom = static_cast<std::size_t>(end - p) > 64 ? p + 64 : end;
            continue;
        }
#endif
        if (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            if ((word & highBits) == 0) {
                for (int i = 0; i < 8; ++i) {
                    one(p[i]);
                }
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            one(*p++);
            continue;
        }
        int white = cipher::whiteSpaceLength(p, static_cast<std::size_t>(end - p));
        if (white == cipher::needMoreInput) {
            if (!final) {
                break;
            }
            white = 0;
        }
        if (white > 0) {
            p += white;
        } else {
            *k++ = *p++;
        }
    }
    kept = k;
    return p;
}

// Decodes the bytes from p to end and appends the symbols of their pairs to
// out. Returns where it stopped, or nullptr when memory runs out.
const unsigned char* decodePass(Decoder& decoder, const unsigned char* p, const unsigned char* end, bool final,
                                cli::OutputBuffer& out) noexcept {
    unsigned char* const first = decoder.scratch.data();
    unsigned char* kept = first;
    if (decoder.hasOddByte) {
        *kept++ = decoder.oddByte;
    }
    const unsigned char* stop = keepBytes(decoder, p, end, final, kept);
    const auto count = static_cast<std::size_t>(kept - first);
    if (!out.reserveMore(count / 2 + vectorSlack)) {
        return nullptr;
    }
    char* o = out.end();
    std::size_t i = 0;
#if VEL_VECTOR_PATHS
    if (decoder.vectors) {
        i = vectors::decodePairs(decoder, first, count, o);
    }
#endif
    for (; i + 1 < count; i += 2) {
        const char symbol = decoder.symbolOfPair[first[i] + 256U * first[i + 1]];
        *o = symbol;
        o += symbol != 0 ? 1 : 0;
    }
    decoder.hasOddByte = i < count;
    decoder.oddByte = decoder.hasOddByte ? first[i] : 0;
    out.resize(static_cast<std::size_t>(o - out.data()));
    return stop;
}

}  // namespace

void startDecoder(Decoder& decoder, std::int64_t shift, cipher::Paths paths) noexcept {
    decoder.symbolOfPair.fill(0);
    decoder.cut = {};
    decoder.hasOddByte = false;
    decoder.valueOfByte.fill(0x80);
    decoder.symbolOfValue.fill(0);
    const auto accept = [&](unsigned char a, unsigned char b, std::int64_t number) {
        const std::int64_t code = cipher::applyReverseShift(number, shift);
        const auto text = cipher::codeText(code);
        const auto symbol = static_cast<char>(cipher::decodePair({text.data(), text.size()}));
        decoder.symbolOfPair[a + 256U * b] = symbol;
        decoder.symbolOfValue[10U * decoder.valueOfByte[a] + decoder.valueOfByte[b]] = symbol;
    };
    decoder.valueOfByte['+'] = 10;
    decoder.valueOfByte['-'] = 11;
    for (int digit = 0; digit <= 9; ++digit) {
        decoder.valueOfByte['0' + digit] = static_cast<unsigned char>(digit);
    }
    for (int digit = 0; digit <= 9; ++digit) {
        const auto d = static_cast<unsigned char>('0' + digit);
        accept('+', d, digit);
        accept('-', d, -digit);
        for (int low = 0; low <= 9; ++low) {
            accept(d, static_cast<unsigned char>('0' + low), 10 * digit + low);
        }
    }
    decoder.vectors = paths == cipher::Paths::fastest && cipher::vectorPathsAvailable();
}

bool feedDecoder(Decoder& decoder, std::span<const unsigned char> piece, cli::OutputBuffer& out) noexcept {
    return cli::feedPieces(decoder.cut, piece, passLimit, [&](const unsigned char* p, const unsigned char* end) {
        return decodePass(decoder, p, end, false, out);
    });
}

bool finishDecoder(Decoder& decoder, cli::OutputBuffer& out) noexcept {
    const cli::CutCharacter cut = decoder.cut;
    decoder.cut.size = 0;
    return decodePass(decoder, cut.bytes.data(), cut.bytes.data() + cut.size, true, out) != nullptr;
}

}  // namespace velunpack

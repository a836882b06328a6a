/*
 * Provides encoding and decoding in two forms with matching leading parameters, so their results
 * can be set side by side. The plain form holds the whole input in memory, splits it into
 * characters and works through them in simple loops. The other form drives the streaming encoder
 * or decoder: start, feed pieces of chosen sizes, finish, then copy out the collected output.
 */
#include "reference.hpp"

#include <memory>
#include <span>

#include "cipher/cipher.hpp"
#include "cli/io.hpp"
#include "cli/quote.hpp"
#include "velpack/encoder.hpp"
#include "velunpack/decoder.hpp"

namespace reference {
namespace {

struct Character {
    char32_t value;  // U+FFFD for a byte where no valid sequence begins
    // Points into the text given to characters(), which must outlive it. Keeps the original byte
    // even when value is U+FFFD.
    std::string_view bytes;
};

std::vector<Character> characters(std::string_view text) {
    std::vector<Character> out;
    while (!text.empty()) {
        char32_t c = 0;
        std::size_t length = cli::decodeUtf8(text, c);
        // Taking exactly one byte keeps the loop moving and lets decoding resume at the next one:
        // E2 82 41 gives two U+FFFD entries and then A.
        if (length == 0) {
            c = 0xFFFD;
            length = 1;
        }
        out.push_back({c, text.substr(0, length)});
        text.remove_prefix(length);
    }
    return out;
}

bool isWhiteSpace(const Character& c) {
    const char32_t v = c.value;
    if (v == 0xFFFD) {
        return false;
    }
    return (v >= 0x09 && v <= 0x0D) || v == 0x20 || v == 0x85 || v == 0xA0 || v == 0x1680 ||
           (v >= 0x2000 && v <= 0x200A) || v == 0x2028 || v == 0x2029 || v == 0x202F || v == 0x205F || v == 0x3000;
}

// Letters, decimal digits and space, upper-cased, restricted to those whose
// upper case is in the alphabet.
char32_t upperCaseCandidate(char32_t c) {
    if (c >= U'a' && c <= U'z') {
        return c - U'a' + U'A';
    }
    if (c == 0x131) {
        return U'I';
    }
    if (c == 0x17F) {
        return U'S';
    }
    return c;
}

}  // namespace

std::string encode(std::string_view input, std::int64_t shift, std::int64_t groupSize, std::int64_t lineSize) {
    // Only the first line is encoded. Without a newline, find returns npos and substr keeps
    // everything.
    const std::string_view line = input.substr(0, input.find('\n'));
    std::vector<Character> chars = characters(line);
    std::size_t first = 0;
    std::size_t last = chars.size();
    // Trims the ends only. Inner spaces go on to the cipher, while other inner white space, such
    // as a tab, is dropped by the filter below.
    while (first < last && isWhiteSpace(chars[first])) {
        ++first;
    }
    while (last > first && isWhiteSpace(chars[last - 1])) {
        --last;
    }
    std::vector<std::int64_t> encoded;
    for (std::size_t i = first; i < last; ++i) {
        const char32_t c = chars[i].value;
        const bool letterDigitOrSpace = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
                                        (c >= U'0' && c <= U'9') || c == U' ' || c == 0x131 || c == 0x17F;
        if (!letterDigitOrSpace) {
            continue;
        }
        const std::int64_t code = cipher::encodeChar(upperCaseCandidate(c));
        // The marker is tested before shifting, because applyShift is meant for real codes and its
        // result could no longer be compared with the marker.
        if (code != cipher::failureMarker) {
            encoded.push_back(cipher::applyShift(code, shift));
        }
    }
    return velpack::formatOutput(encoded, groupSize, lineSize);
}

std::string decode(std::string_view input, std::int64_t shift) {
    std::string cleaned;
    // Newlines do not end the input here. White space goes before pairing, so a pair may span a
    // gap: "1 23 4" is read as 12 and 34. Invalid bytes are kept and still take up a position.
    for (const Character& c : characters(input)) {
        if (!isWhiteSpace(c)) {
            cleaned += c.bytes;
        }
    }
    std::string decoded;
    // Pairs are counted in bytes, and an odd last byte is ignored. Adding 2 to i, rather than
    // subtracting it from the size, avoids unsigned wraparound on empty input.
    for (std::size_t i = 0; i + 2 <= cleaned.size(); i += 2) {
        const std::string_view pair = std::string_view(cleaned).substr(i, 2);
        int number = 0;
        // "07" gives 7 and "-5" gives -5. Any other pair is skipped whole, without realigning:
        // "x123" loses x1 and then reads 23.
        if (pair[0] >= '0' && pair[0] <= '9' && pair[1] >= '0' && pair[1] <= '9') {
            number = (pair[0] - '0') * 10 + (pair[1] - '0');
        } else if ((pair[0] == '+' || pair[0] == '-') && pair[1] >= '0' && pair[1] <= '9') {
            number = (pair[0] == '-' ? -1 : 1) * (pair[1] - '0');
        } else {
            continue;
        }
        // Kept in a named variable because the view passed to decodePair points into it.
        const auto text = cipher::codeText(cipher::applyReverseShift(number, shift));
        decoded += static_cast<char>(cipher::decodePair({text.data(), 2}));
    }
    return decoded;
}

namespace {

template <class Feed>
void feedInPieces(std::string_view input, const std::vector<std::size_t>& pieces, Feed feed) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    std::size_t at = 0;
    std::size_t next = 0;
    while (at < input.size()) {
        // Sizes are used in rotation and cut to what is left: sizes 1 and 3 over six bytes give 1,
        // 3, 1, 1. With no sizes, the input goes in one piece.
        std::size_t size = pieces.empty() ? input.size() : pieces[next++ % pieces.size()];
        // A size of zero becomes one, since otherwise the loop would never advance.
        size = std::min(size == 0 ? 1 : size, input.size() - at);
        feed(std::span(bytes + at, size));
        at += size;
    }
}

}  // namespace

std::string encodeInPieces(std::string_view input, std::int64_t shift, std::int64_t groupSize, std::int64_t lineSize,
                           const std::vector<std::size_t>& pieces, cipher::Paths paths) {
    const auto encoder = std::make_unique<velpack::Encoder>();
    velpack::startEncoder(*encoder, shift, groupSize, lineSize, paths);
    cli::OutputBuffer out;
    // Cuts at the first newline just as encode() does. If that leaves nothing, feed is never
    // called and only start and finish run.
    feedInPieces(input.substr(0, input.find('\n')), pieces, [&](std::span<const unsigned char> piece) {
        if (!velpack::feedEncoder(*encoder, piece, out)) {
            throw std::bad_alloc();
        }
    });
    velpack::finishEncoder(*encoder, out);
    return std::string(out.view());
}

std::string decodeInPieces(std::string_view input, std::int64_t shift, const std::vector<std::size_t>& pieces,
                           cipher::Paths paths) {
    const auto decoder = std::make_unique<velunpack::Decoder>();
    velunpack::startDecoder(*decoder, shift, paths);
    cli::OutputBuffer out;
    feedInPieces(input, pieces, [&](std::span<const unsigned char> piece) {
        if (!velunpack::feedDecoder(*decoder, piece, out)) {
            throw std::bad_alloc();
        }
    });
    // Unlike finishEncoder, finishing here reports success or failure, so its result is checked in
    // the same way as each feed.
    if (!velunpack::finishDecoder(*decoder, out)) {
        throw std::bad_alloc();
    }
    return std::string(out.view());
}

}  // namespace reference

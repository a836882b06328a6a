#include "velpack/encoder.hpp"

#include <algorithm>
#include <cstring>

#include "cipher/cipher.hpp"
#include "cipher/whitespace.hpp"

namespace velpack {

std::string formatOutput(std::span<const std::int64_t> encoded, std::int64_t groupSize, std::int64_t lineSize) {
    std::string digits;
    digits.reserve(2 * encoded.size());
    for (const std::int64_t code : encoded) {
        const auto text = cipher::codeText(code);
        digits.append(text.data(), text.size());
    }

    std::string laidOut;
    const std::size_t length = digits.size();
    if (groupSize > 0) {
        const auto size = static_cast<std::uint64_t>(groupSize);
        std::int64_t groupCounter = 0;
        for (std::uint64_t i = 0; i < length; i += size) {
            const bool more = size < length - i;
            laidOut.append(digits, i, more ? size : length - i);
            if (more) {
                laidOut += ' ';
            }
            ++groupCounter;
            if (lineSize > 0 && groupCounter >= lineSize && more) {
                laidOut += '\n';
                groupCounter = 0;
            }
        }
    } else {
        std::int64_t counter = 0;
        for (std::size_t i = 0; i < length; ++i) {
            laidOut += digits[i];
            ++counter;
            if (lineSize > 0 && counter >= lineSize && i + 1 < length) {
                laidOut += '\n';
                counter = 0;
            }
        }
    }
    return laidOut;
}

std::uint64_t layoutLength(std::uint64_t digitCount, std::int64_t groupSize, std::int64_t lineSize) noexcept {
    if (digitCount == 0) {
        return 0;
    }
    const std::uint64_t before = digitCount - 1;  // digits that a separator may follow
    const std::uint64_t lines = lineSize > 0 ? static_cast<std::uint64_t>(lineSize) : 0;
    if (groupSize > 0) {
        const std::uint64_t spaces = before / static_cast<std::uint64_t>(groupSize);
        return digitCount + spaces + (lines > 0 ? spaces / lines : 0);
    }
    return digitCount + (lines > 0 ? before / lines : 0);
}

namespace {

// Input bytes handled per pass through the scratch digits.
constexpr std::size_t passLimit = 16384;

constexpr std::uint64_t highBits = 0x8080808080808080ULL;

// Encodes the bytes from p to end into digits at out. Stops early, without
// consuming it, at a character that end cuts short. commit is set to the end of the digits of each character
// that is not white space. Returns where it stopped.
const unsigned char* encodeBytes(Encoder& encoder, const unsigned char* p, const unsigned char* end, char*& out,
                                 char*& commit) noexcept {
    while (encoder.leading && p < end) {
        int white = cipher::whiteSpaceLength(p, static_cast<std::size_t>(end - p));
        if (white == cipher::needMoreInput) {
            return p;
        }
        if (white == 0) {
            encoder.leading = false;
            break;
        }
        p += white;
    }

    char* o = out;
    char* c = commit;
    const auto one = [&](unsigned char byte) {
        std::memcpy(o, encoder.codeText[byte].data(), 2);
        o += encoder.digitCount[byte];
        c = cipher::isAsciiWhiteSpace(byte) ? c : o;
    };
    while (p < end) {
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
        const unsigned char byte = *p;
        if (byte < 0x80) {
            one(byte);
            ++p;
            continue;
        }
        const auto available = static_cast<std::size_t>(end - p);
        if (byte == 0xC4 || byte == 0xC5) {
            if (available < 2) {
                break;
            }
            const std::array<char, 2>* text = nullptr;
            if (byte == 0xC4 && p[1] == 0xB1) {
                text = &encoder.dotlessIText;
            } else if (byte == 0xC5 && p[1] == 0xBF) {
                text = &encoder.longSText;
            }
            if (text != nullptr) {
                std::memcpy(o, text->data(), 2);
                o += 2;
                p += 2;
            } else {
                ++p;
            }
            c = o;
            continue;
        }
        int white = cipher::whiteSpaceLength(p, available);
        if (white == cipher::needMoreInput) {
            break;
        }
        if (white > 0) {
            p += white;
        } else {
            c = o;  // any other character, or a byte that starts none
            ++p;
        }
    }
    out = o;
    commit = c;
    return p;
}

// Appends digits to out with the separators of the layout in front of every
// digit that begins a new group or line.
char* layOut(Encoder& encoder, const char* digits, std::size_t count, char* out) noexcept {
    while (count > 0) {
        if (encoder.room == 0) {
            if (encoder.grouped) {
                *out++ = ' ';
                if (encoder.lineSize > 0 && ++encoder.groupsOnLine == encoder.lineSize) {
                    *out++ = '\n';
                    encoder.groupsOnLine = 0;
                }
            } else {
                *out++ = '\n';
            }
            encoder.room = encoder.unit;
        }
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(encoder.room, count));
        std::memcpy(out, digits, take);
        out += take;
        digits += take;
        count -= take;
        encoder.room -= take;
    }
    return out;
}

// Encodes at most passLimit bytes and appends their laid-out digits to out.
// Returns where it stopped, or nullptr when memory runs out.
const unsigned char* encodePass(Encoder& encoder, const unsigned char* p, const unsigned char* end,
                                cli::OutputBuffer& out) noexcept {
    const auto size = static_cast<std::size_t>(end - p);
    // Two digits per byte at most; a separator or two per digit at most.
    if (!out.reserveMore(encoder.unit == 0 ? 2 * size + 16 : 6 * size + 16)) {
        return nullptr;
    }
    char* start = encoder.unit == 0 ? out.end() : encoder.scratch.data();
    char* o = start;
    char* commit = nullptr;
    const unsigned char* stop = encodeBytes(encoder, p, end, o, commit);
    const auto produced = static_cast<std::size_t>(o - start);
    if (commit != nullptr) {
        encoder.committed = encoder.digits + static_cast<std::uint64_t>(commit - start);
    }
    encoder.digits += produced;
    if (encoder.unit == 0) {
        out.resize(out.size() + produced);
    } else {
        out.resize(static_cast<std::size_t>(layOut(encoder, start, produced, out.end()) - out.data()));
    }
    return stop;
}

}  // namespace

void startEncoder(Encoder& encoder, std::int64_t shift, std::int64_t groupSize, std::int64_t lineSize) noexcept {
    encoder = Encoder{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        char32_t character = byte;
        if (byte >= 'a' && byte <= 'z') {
            character = byte - 'a' + 'A';
        }
        const std::int64_t code = byte < 0x80 ? cipher::encodeChar(character) : cipher::failureMarker;
        if (code != cipher::failureMarker) {
            encoder.codeText[byte] = cipher::codeText(cipher::applyShift(code, shift));
            encoder.digitCount[byte] = 2;
        }
    }
    encoder.dotlessIText = cipher::codeText(cipher::applyShift(cipher::encodeChar(U'I'), shift));
    encoder.longSText = cipher::codeText(cipher::applyShift(cipher::encodeChar(U'S'), shift));

    encoder.groupSizeOption = groupSize;
    encoder.lineSizeOption = lineSize;
    encoder.grouped = groupSize > 0;
    const std::uint64_t lines = lineSize > 0 ? static_cast<std::uint64_t>(lineSize) : 0;
    encoder.unit = encoder.grouped ? static_cast<std::uint64_t>(groupSize) : lines;
    encoder.lineSize = encoder.grouped ? lines : 0;
    encoder.room = encoder.unit;
}

bool feedEncoder(Encoder& encoder, std::span<const unsigned char> piece, cli::OutputBuffer& out) noexcept {
    return cli::feedPieces(encoder.cut, piece, passLimit, [&](const unsigned char* p, const unsigned char* end) {
        return encodePass(encoder, p, end, out);
    });
}

void finishEncoder(Encoder& encoder, cli::OutputBuffer& out) noexcept {
    if (encoder.cut.size > 0) {
        // Nothing can complete the cut character now, so its bytes are
        // characters that are not white space and make no digits.
        encoder.committed = encoder.digits;
        encoder.cut.size = 0;
    }
    out.resize(
        static_cast<std::size_t>(layoutLength(encoder.committed, encoder.groupSizeOption, encoder.lineSizeOption)));
}

}  // namespace velpack

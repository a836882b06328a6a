#include "velpack/encoder.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "cipher/cipher.hpp"
#include "cipher/whitespace.hpp"
#include "velpack/vectors.hpp"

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

// Bytes that the vector path may store past the end of what it produces.
constexpr std::size_t vectorSlack = 128;

constexpr std::uint64_t highBits = 0x8080808080808080ULL;

// Encodes the bytes from p to end into digits at out. Stops early, without
// consuming it, at a character that end cuts short. Returns where it
// stopped.
const unsigned char* encodeBytes(Encoder& encoder, const unsigned char* p, const unsigned char* end,
                                 char*& out) noexcept {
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
    const auto one = [&](unsigned char byte) {
        std::memcpy(o, encoder.codeText[byte].data(), 2);
        o += encoder.digitCount[byte];
    };
    while (p < end) {
        const unsigned char* limit = end;
#if VEL_VECTOR_PATHS
        if (encoder.vectors) {
            // Whole blocks of ASCII; the portable code takes the next block
            // when it holds other bytes.
            p = vectors::encodeAscii(encoder, p, end, o);
            limit = static_cast<std::size_t>(end - p) > 64 ? p + 64 : end;
        }
#endif
        while (p < limit) {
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
                    out = o;
                    return p;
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
                continue;
            }
            const int white = cipher::whiteSpaceLength(p, available);
            if (white == cipher::needMoreInput) {
                out = o;
                return p;
            }
            p += white > 0 ? white : 1;  // white space, or any other character or a byte that starts none
        }
    }
    out = o;
    return p;
}

// Whether [begin, end), a run of whole characters, holds a character that is
// not white space; if so, spaces is set to the number of spaces after the
// last one. A white-space sequence never ends inside another character, so
// matching the sequences from the end finds the same characters as the scan
// from the start.
bool findLastNonWhite(const unsigned char* begin, const unsigned char* end, std::uint64_t& spaces) noexcept {
    std::uint64_t count = 0;
    while (end > begin) {
        const unsigned char last = end[-1];
        if (last < 0x80) {
            if (!cipher::isAsciiWhiteSpace(last)) {
                break;
            }
            count += last == ' ' ? 1 : 0;
            --end;
        } else if (end - begin >= 2 && cipher::whiteSpaceLength(end - 2, 2) == 2) {
            end -= 2;
        } else if (end - begin >= 3 && cipher::whiteSpaceLength(end - 3, 3) == 3) {
            end -= 3;
        } else {
            break;
        }
    }
    spaces = count;
    return end > begin;
}

// Appends digits to out with the separators of the layout in front of every
// digit that begins a new group or line. Reads and writes up to 16 bytes
// past the digits.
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
        if (take <= 16) {
            // A fixed size copies faster; the bytes past take are written
            // over next (the scratch and out have room for them).
            std::memcpy(out, digits, 16);
        } else {
            std::memcpy(out, digits, take);
        }
        out += take;
        digits += take;
        count -= take;
        encoder.room -= take;
    }
    return out;
}

// The same by the layout's pattern: 64 bytes at a time on the vector path,
// the rest byte by byte.
char* layOutByPattern(Encoder& encoder, const char* digits, std::size_t count, char* out) noexcept {
#if VEL_VECTOR_PATHS
    out = vectors::layOutChunks(encoder, digits, count, out);
#endif
    std::uint32_t phase = encoder.phase;
    while (count > 0) {
        const char next = encoder.pattern[phase];
        if (next == 0) {
            *out++ = *digits++;
            --count;
        } else {
            *out++ = next;
        }
        phase = phase + 1 == encoder.period ? 0 : phase + 1;
    }
    encoder.phase = phase;
    return out;
}

// Encodes at most passLimit bytes and appends their laid-out digits to out.
// Returns where it stopped, or nullptr when memory runs out.
const unsigned char* encodePass(Encoder& encoder, const unsigned char* p, const unsigned char* end,
                                cli::OutputBuffer& out) noexcept {
    const auto size = static_cast<std::size_t>(end - p);
    // Two digits per byte at most; a separator or two per digit at most.
    const bool direct = encoder.unit == 0;
    if (!out.reserveMore((direct ? 2 * size : 6 * size) + vectorSlack)) {
        return nullptr;
    }
    char* start = direct ? out.end() : encoder.scratch.data();
    char* o = start;
    const unsigned char* stop = encodeBytes(encoder, p, end, o);
    const auto produced = static_cast<std::size_t>(o - start);
    encoder.digits += produced;
    std::uint64_t spaces = 0;
    if (findLastNonWhite(p, stop, spaces)) {
        encoder.committed = encoder.digits - 2 * spaces;
    }
    if (direct) {
        out.resize(out.size() + produced);
    } else if (encoder.period > 0) {
        out.resize(static_cast<std::size_t>(layOutByPattern(encoder, start, produced, out.end()) - out.data()));
    } else {
        out.resize(static_cast<std::size_t>(layOut(encoder, start, produced, out.end()) - out.data()));
    }
    return stop;
}

// Sets up layout by pattern when the layout repeats often enough.
void preparePattern(Encoder& encoder) noexcept {
    const std::uint64_t limit = maxLayoutPeriod;
    if (encoder.unit == 0 || encoder.unit >= limit || encoder.lineSize >= limit) {
        return;
    }
    const std::uint64_t group = encoder.unit + 1;
    const std::uint64_t period = encoder.lineSize > 0 ? encoder.lineSize * group + 1 : group;
    if (period > limit) {
        return;
    }
    const char separator = encoder.grouped ? ' ' : '\n';
    for (std::uint64_t place = 0; place < period; ++place) {
        char& at = encoder.pattern[place];
        if (encoder.lineSize > 0 && place + 1 == period) {
            at = '\n';
        } else {
            at = place % group == encoder.unit ? separator : '\0';
        }
    }
    // The 64 bytes after the pattern repeat its start, so that the 64 bytes
    // from every place can be read straight on.
    for (std::uint64_t place = period; place < period + 64; ++place) {
        encoder.pattern[place] = encoder.pattern[place - period];
    }
    // The masks of a place are those of the next place moved up by one, with
    // the place's own byte at the bottom; the place after the last is the
    // first.
    const auto isDigit = [&](std::uint64_t place) -> std::uint64_t { return encoder.pattern[place] == '\0' ? 1 : 0; };
    const auto isLineFeed = [&](std::uint64_t place) -> std::uint64_t {
        return encoder.pattern[place] == '\n' ? 1 : 0;
    };
    std::uint64_t digitMask = 0;
    std::uint64_t lineFeedMask = 0;
    for (std::uint64_t i = 0; i < 64; ++i) {
        digitMask |= isDigit(period + i) << i;
        lineFeedMask |= isLineFeed(period + i) << i;
    }
    for (std::uint64_t place = period; place-- > 0;) {
        digitMask = digitMask << 1 | isDigit(place);
        lineFeedMask = lineFeedMask << 1 | isLineFeed(place);
        encoder.digitMask[place] = digitMask;
        encoder.lineFeedMask[place] = lineFeedMask;
        encoder.chunkDigits[place] = static_cast<std::uint8_t>(std::popcount(digitMask));
    }
    encoder.period = static_cast<std::uint32_t>(period);
    encoder.phaseStep = static_cast<std::uint32_t>(64 % period);
    encoder.phase = 0;
}

}  // namespace

void startEncoder(Encoder& encoder, std::int64_t shift, std::int64_t groupSize, std::int64_t lineSize,
                  cipher::Paths paths) noexcept {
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
    encoder.firstDigitFolded.fill('\x80');
    for (unsigned byte = 0x20; byte < 0x80; ++byte) {
        if (encoder.digitCount[byte] > 0) {
            const unsigned place = (byte & ~((byte >> 1) & 0x20U)) % 64;
            encoder.firstDigitFolded[place] = encoder.codeText[byte][0];
            encoder.secondDigitFolded[place] = encoder.codeText[byte][1];
        }
    }
    encoder.vectors = paths == cipher::Paths::fastest && cipher::vectorPathsAvailable();

    encoder.groupSizeOption = groupSize;
    encoder.lineSizeOption = lineSize;
    encoder.grouped = groupSize > 0;
    const std::uint64_t lines = lineSize > 0 ? static_cast<std::uint64_t>(lineSize) : 0;
    encoder.unit = encoder.grouped ? static_cast<std::uint64_t>(groupSize) : lines;
    encoder.lineSize = encoder.grouped ? lines : 0;
    encoder.room = encoder.unit;
    if (encoder.vectors) {
        preparePattern(encoder);
    }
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

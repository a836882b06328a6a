// The encoder's functions of the portable kernel.
#include <array>
#include <cstdint>
#include <cstring>

#include "kernel.hpp"
#include "portable.hpp"
#include "words.hpp"

namespace vel::kernels::portableKernel {
namespace {

using words::Word;

// The digits of every ASCII byte, taken from the folded look-up: two where
// the byte has a code, none where it has not (bytes below 0x20 never have
// one).
struct ByteDigits {
    std::array<std::array<char, 2>, 128> text{};
    std::array<std::uint8_t, 128> count{};
};

ByteDigits byteDigits(const FoldedDigits& folded) noexcept {
    ByteDigits table;
    for (unsigned byte = 0x20; byte < 0x80; ++byte) {
        const unsigned place = foldedPlace(byte);
        if ((static_cast<unsigned char>(folded.first[place]) & 0x80U) == 0) {
            table.text[byte] = {folded.first[place], folded.second[place]};
            table.count[byte] = 2;
        }
    }
    return table;
}

// A stretch of a layout pattern: digits, then the separators before the
// next digit (none where the period ends inside a run of digits).
struct Stretch {
    std::uint32_t digits = 0;
    std::uint32_t places = 0;  // digits and separators
    std::array<char, 2> separators{};
};

// Copies of digits are made 16 bytes at a time: the bytes past the count are
// written over next.
constexpr std::size_t copySize = 16;

}  // namespace

const unsigned char* encodeAscii(const FoldedDigits& digits, const unsigned char* p, const unsigned char* end,
                                 char*& out) noexcept {
    const ByteDigits table = byteDigits(digits);
    char* o = out;
    while (end - p >= static_cast<std::ptrdiff_t>(words::wordBytes)) {
        if ((words::load(p) & words::highBits) != 0) {
            break;
        }
        for (std::size_t i = 0; i < words::wordBytes; ++i) {
            const unsigned char byte = p[i];
            std::memcpy(o, table.text[byte].data(), 2);
            o += table.count[byte];
        }
        p += words::wordBytes;
    }
    out = o;
    return p;
}

std::size_t layOut(const LayoutPattern& pattern, std::uint32_t& phase, const char* digits, std::size_t count,
                   char*& out) noexcept {
    // The period from phase on as stretches; every stretch but the last ends
    // with one or two separators.
    std::array<Stretch, maxLayoutPeriod> stretches;
    std::size_t size = 0;
    std::size_t periodDigits = 0;
    Stretch current;
    std::uint32_t separators = 0;
    for (std::uint32_t i = 0, place = phase; i < pattern.period; ++i, place = place + 1 == pattern.period ? 0 : place + 1) {
        if ((pattern.digitMask[place] & 1U) != 0) {
            if (separators > 0) {
                stretches[size++] = current;
                current = {};
                separators = 0;
            }
            ++current.digits;
            ++periodDigits;
        } else {
            if (separators == current.separators.size()) {
                return 0;
            }
            current.separators[separators++] = (pattern.lineFeedMask[place] & 1U) != 0 ? '\n' : ' ';
        }
        ++current.places;
    }
    stretches[size++] = current;

    const auto lay = [](const Stretch& stretch, const char*& d, char*& o) {
        for (std::size_t i = 0; i < stretch.digits; i += copySize) {
            std::memcpy(o + i, d + i, copySize);
        }
        std::memcpy(o + stretch.digits, stretch.separators.data(), stretch.separators.size());
        d += stretch.digits;
        o += stretch.places;
    };
    const char* d = digits;
    char* o = out;
    std::size_t left = count;
    // Whole periods, then stretches, each while a digit is left to follow
    // its separators.
    while (left > periodDigits) {
        for (std::size_t i = 0; i < size; ++i) {
            lay(stretches[i], d, o);
        }
        left -= periodDigits;
    }
    std::uint32_t place = phase;
    for (std::size_t i = 0; i < size && left > stretches[i].digits; ++i) {
        lay(stretches[i], d, o);
        left -= stretches[i].digits;
        place += stretches[i].places;
    }
    phase = place % pattern.period;
    out = o;
    return count - left;
}

}  // namespace vel::kernels::portableKernel

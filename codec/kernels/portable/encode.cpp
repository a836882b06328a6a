// The encoder's functions of the portable kernel.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "portable.hpp"
// (portable.hpp first)
#include "driver.hpp"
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

// The digits of two ASCII bytes at once, by the pair as a 16-bit number
// (first + 256 * second): the digits of both bytes' codes, in order, and how
// many they are.
struct PairDigits {
    static constexpr std::size_t size = 0x7F7F + 1;
    std::array<std::array<char, 4>, size> text;
    std::array<std::uint8_t, size> count;
    // Where the layout is a digit, then a separator, over and over: the
    // digits of every ASCII byte each followed by the separator.
    std::array<std::array<char, 4>, 128> spaced;
};

// The place of the digit when the layout's pattern is one digit and one
// separator (2 when it is not).
unsigned spacedDigitPlace(const LayoutPlaces& pattern) noexcept {
    if (pattern.period != 2 || (pattern.places[0] == '\0') == (pattern.places[1] == '\0')) {
        return 2;
    }
    return pattern.places[0] == '\0' ? 0 : 1;
}

void fillSpaced(PairDigits& pairs, const ByteDigits& bytes, char separator) noexcept {
    for (unsigned byte = 0; byte < 128; ++byte) {
        pairs.spaced[byte] = {bytes.text[byte][0], separator, bytes.text[byte][1], separator};
    }
}

// encodeLaidOut where the layout is one digit and one separator (digitPlace
// is the digit's place): the spaced digits of every byte, the last
// separator taken back.
const unsigned char* encodeSpaced(const ByteDigits& table, const PairDigits& pairs, unsigned digitPlace, char separator,
                                  const unsigned char* p, const unsigned char* end, std::uint32_t& phase, char*& out,
                                  std::uint64_t& laid) noexcept {
    char* o = out;
    // A separator first where the phase is at one: taken back below if no
    // digit follows it.
    *o = separator;
    o += phase != digitPlace ? 1 : 0;
    char* const first = o;
    for (; end - p >= static_cast<std::ptrdiff_t>(words::wordBytes); p += words::wordBytes) {
        const Word w = words::load(p);
        if ((w & words::highBits) != 0) {
            break;
        }
        for (std::size_t i = 0; i < words::wordBytes; ++i) {
            const unsigned char byte = p[i];
            std::memcpy(o, pairs.spaced[byte].data(), 4);
            o += std::ptrdiff_t{2} * table.count[byte];
        }
    }
    const auto written = static_cast<std::size_t>(o - first);  // digits and separators
    // cppcheck-suppress knownConditionTrueFalse ; the loop above advances o by every byte with a code
    if (written > 0) {
        laid += written / 2;
        out = o - 1;
        phase = digitPlace ^ 1U;
    }
    return p;
}

void fillPairDigits(PairDigits& pairs, const ByteDigits& bytes) noexcept {
    for (unsigned second = 0; second < 0x80; ++second) {
        for (unsigned first = 0; first < 0x80; ++first) {
            const unsigned pair = first + 256 * second;
            if (pair < PairDigits::size) {
                std::array<char, 4>& text = pairs.text[pair];
                std::memcpy(text.data(), bytes.text[first].data(), 2);
                std::memcpy(text.data() + bytes.count[first], bytes.text[second].data(), 2);
                pairs.count[pair] = static_cast<std::uint8_t>(bytes.count[first] + bytes.count[second]);
            }
        }
    }
}

// A stretch of a layout pattern: digits, then the separators before the
// next digit (none where the period ends inside a run of digits).
struct Stretch {
    std::uint16_t digits;
    std::uint16_t places;  // digits and separators
    std::array<char, 2> separators;
};
static_assert(maxLayoutPeriod <= 0xFFFF);

// Lays out one stretch. Its digits are copied copySize bytes at a time
// (copySize at least the digits of every stretch, or 0: 16 at a time); the
// bytes written past them are written over next.
template <std::size_t copySize>
void lay(const Stretch& stretch, const char*& d, char*& o) noexcept {
    if constexpr (copySize == 0) {
        for (std::size_t i = 0; i < stretch.digits; i += 16) {
            std::memcpy(o + i, d + i, 16);
        }
    } else {
        std::memcpy(o, d, copySize);
    }
    std::memcpy(o + stretch.digits, stretch.separators.data(), stretch.separators.size());
    d += stretch.digits;
    o += stretch.places;
}

// Lays out whole periods while a digit is left to follow the last one.
template <std::size_t copySize>
void layPeriods(const Stretch* stretches, std::size_t size, std::size_t periodDigits, const char*& d, char*& o,
                std::size_t& left) noexcept {
    while (left > periodDigits) {
        for (std::size_t i = 0; i < size; ++i) {
            lay<copySize>(stretches[i], d, o);
        }
        left -= periodDigits;
    }
}

// layPeriods<8> where every stretch of the period but the last is the same
// number of digits (at most eight) and one separator, as in groups within a
// line: those stretches are laid out with the two in registers.
void layGroups(const Stretch* stretches, std::size_t size, std::size_t periodDigits, const char*& digits, char*& out,
               std::size_t& left) noexcept {
    const std::size_t group = stretches[0].digits;
    const char separator = stretches[0].separators[0];
    const char* d = digits;
    char* o = out;
    std::size_t l = left;
    while (l > periodDigits) {
        for (std::size_t i = 0; i + 1 < size; ++i) {
            std::memcpy(o, d, words::wordBytes);
            o[group] = separator;
            d += group;
            o += group + 1;
        }
        lay<words::wordBytes>(stretches[size - 1], d, o);
        l -= periodDigits;
    }
    digits = d;
    out = o;
    left = l;
}

const unsigned char* encodeAscii(const ByteDigits& table, const PairDigits* pairDigits, const unsigned char* p,
                                 const unsigned char* end, char*& out) noexcept {
    char* o = out;
    if (pairDigits != nullptr) {
        // Two bytes at a time.
        const PairDigits& pairs = *pairDigits;
        for (; end - p >= static_cast<std::ptrdiff_t>(words::wordBytes); p += words::wordBytes) {
            const Word w = words::load(p);
            if ((w & words::highBits) != 0) {
                break;
            }
            for (unsigned i = 0; i < words::wordBytes / 2; ++i) {
                const auto pair = static_cast<std::size_t>(w >> (16 * i) & 0xFFFF);
                std::memcpy(o, pairs.text[pair].data(), 4);
                o += pairs.count[pair];
            }
        }
        out = o;
        return p;
    }
    for (; end - p >= static_cast<std::ptrdiff_t>(words::wordBytes); p += words::wordBytes) {
        if ((words::load(p) & words::highBits) != 0) {
            break;
        }
        for (std::size_t i = 0; i < words::wordBytes; ++i) {
            const unsigned char byte = p[i];
            std::memcpy(o, table.text[byte].data(), 2);
            o += table.count[byte];
        }
    }
    out = o;
    return p;
}

// Lays out eight places at a time from place on: each window of eight
// places spreads the digits that it takes to them and adds its separators
// (the places of the pattern, which are 0 for a digit); while a digit is left
// to follow the last one.
void layWindows(const LayoutPlaces& pattern, std::uint32_t& place, const char*& d, char*& o,
                std::size_t& left) noexcept {
    const std::uint32_t step = words::wordBytes % pattern.period;
    std::uint32_t at = place;
    while (left > words::wordBytes) {
        const Word separators = words::load(pattern.places.data() + at);
        // The high bit of every digit's place (the separators are ASCII).
        const unsigned mask = words::gatherHighBits(~(separators + words::repeat(0x7F)) & words::highBits);
        words::store(o, words::spread(words::load(d), words::spreadTable.steps[mask]) | separators);
        const std::size_t taken = words::spreadTable.count[mask];
        d += taken;
        left -= taken;
        o += words::wordBytes;
        at += step;
        at = at >= pattern.period ? at - pattern.period : at;
    }
    place = at;
}

// The period of a pattern from place phase on as stretches; every stretch
// but the last ends with one or two separators. False where a stretch would
// have more separators.
struct Stretches {
    std::array<Stretch, maxLayoutPeriod> list;  // left uninitialised: filled as far as used
    std::size_t size = 0;
    std::size_t periodDigits = 0;
    std::size_t longest = 0;
};

bool stretchesFrom(const LayoutPlaces& pattern, std::uint32_t phase, Stretches& stretches) noexcept {
    stretches.size = 0;
    stretches.periodDigits = 0;
    stretches.longest = 0;
    Stretch current{};
    std::uint32_t separators = 0;
    std::uint32_t place = phase;
    for (std::uint32_t i = 0; i < pattern.period; ++i) {
        const char byte = pattern.places[place];
        if (byte == '\0') {
            if (separators > 0) {
                stretches.list[stretches.size++] = current;
                current = {};
                separators = 0;
            }
            ++current.digits;
            ++stretches.periodDigits;
            stretches.longest = std::max<std::size_t>(stretches.longest, current.digits);
        } else {
            if (separators == current.separators.size()) {
                return false;
            }
            current.separators[separators++] = byte;
        }
        ++current.places;
        place = place + 1 == pattern.period ? 0 : place + 1;
    }
    stretches.list[stretches.size++] = current;
    return true;
}

// No place of the pattern (below).
inline constexpr std::uint32_t noPlace = 0xFFFFFFFF;

// The place from which the period of a pattern is the same group (digits
// and one separator) over and over, then one other stretch, as in lines of
// groups, where layGroups lays it out; or noPlace.
std::uint32_t groupsStart(const LayoutPlaces& pattern) noexcept {
    // From the first place where a stretch begins, every stretch is whole.
    std::uint32_t first = 0;
    while (first < pattern.period &&
           !(pattern.places[first] == '\0' && pattern.places[(first + pattern.period - 1) % pattern.period] != '\0')) {
        ++first;
    }
    Stretches stretches;
    if (first == pattern.period || !stretchesFrom(pattern, first, stretches) || stretches.longest > 8 ||
        stretches.size < 2) {
        return noPlace;
    }
    const auto group = [](const Stretch& stretch) {
        return stretch.places == stretch.digits + 1 ? stretch.digits : std::uint16_t{0};
    };
    const auto same = [&group](const Stretch& a, const Stretch& b) {
        return group(a) != 0 && group(a) == group(b) && a.separators[0] == b.separators[0];
    };
    const std::size_t size = stretches.size;
    // The stretch after the other one, with the group of the one after that.
    for (std::size_t start = 0; start < size; ++start) {
        const Stretch& model = stretches.list[(start + 1) % size];
        std::size_t others = 0;
        for (std::size_t i = 0; i + 1 < size; ++i) {
            others += same(stretches.list[(start + i) % size], model) ? 0 : 1;
        }
        if (others == 0) {
            std::uint32_t place = first;
            for (std::size_t i = 0; i < start; ++i) {
                place += stretches.list[i].places;
            }
            return place % pattern.period;
        }
    }
    return noPlace;
}

std::size_t layOut(const LayoutPlaces& pattern, std::uint32_t groups, std::uint32_t& phase, const char* digits,
                   std::size_t count, char*& out) noexcept {
    if (pattern.period == 0) {
        return 0;  // no pattern: the byte-at-a-time layout does it all
    }
    Stretches stretches;
    if (!stretchesFrom(pattern, phase, stretches)) {
        return 0;
    }
    std::uint32_t place = phase;
    const char* d = digits;
    char* o = out;
    std::size_t left = count;
    // A stretch costs about three times as much as a window of eight places:
    // short stretches go by windows.
    if (std::size_t{7} * pattern.period < 20 * stretches.size) {
        layWindows(pattern, place, d, o, left);
        phase = place;
        out = o;
        return count - left;
    }
    if (groups != noPlace && place != groups) {
        // Stretches up to the place from which the groups are laid out.
        for (std::size_t i = 0; i < stretches.size && place != groups && left > stretches.list[i].digits; ++i) {
            lay<0>(stretches.list[i], d, o);
            left -= stretches.list[i].digits;
            place = (place + stretches.list[i].places) % pattern.period;
        }
        // (Their period from there on, which the same pattern always has.)
        stretchesFrom(pattern, place, stretches);
    }
    const Stretch* const list = stretches.list.data();
    if (place == groups) {
        layGroups(list, stretches.size, stretches.periodDigits, d, o, left);
    } else if (stretches.longest <= 8) {
        layPeriods<8>(list, stretches.size, stretches.periodDigits, d, o, left);
    } else if (stretches.longest <= 16) {
        layPeriods<16>(list, stretches.size, stretches.periodDigits, d, o, left);
    } else {
        layPeriods<0>(list, stretches.size, stretches.periodDigits, d, o, left);
    }
    // Then stretches, each while a digit is left to follow its separators.
    for (std::size_t i = 0; i < stretches.size && left > list[i].digits; ++i) {
        lay<0>(list[i], d, o);
        left -= list[i].digits;
        place += list[i].places;
    }
    phase = place % pattern.period;
    out = o;
    return count - left;
}

// The portable kernel's part of an encoder: the digits of every ASCII byte,
// and of every pair of them, whose memory is taken and filled once the
// input is long (without memory for it, the part goes on without). Taken
// with the encoder, the 160 KiB would cost every encoder a mapping of its
// own, as the C library maps such blocks, even one that codes a word.
class EncodeOps {
public:
    EncodeOps(const FoldedDigits& digits, const LayoutPlaces& layout) : bytes_(byteDigits(digits)), layout_(layout) {}

    const unsigned char* encodeAscii(const unsigned char* p, const unsigned char* end, char*& out) const noexcept {
        return portableKernel::encodeAscii(bytes_, pairs_, p, end, out);
    }

    std::size_t layOut(std::uint32_t& phase, const char* digits, std::size_t count, char*& out) const noexcept {
        return portableKernel::layOut(layout_, groupsStart_, phase, digits, count, out);
    }

    const unsigned char* encodeLaidOut(const unsigned char* p, const unsigned char* end, std::uint32_t& phase,
                                       char*& out, std::uint64_t& digits) const noexcept {
        if (pairs_ == nullptr || spacedDigitPlace_ > 1) {
            return p;
        }
        return encodeSpaced(bytes_, *pairs_, spacedDigitPlace_, layout_.places[spacedDigitPlace_ ^ 1U], p, end, phase,
                            out, digits);
    }

    void inputIsLong() noexcept {
        pairMemory_.reset(new (std::nothrow) PairDigits);
        if (pairMemory_ != nullptr) {
            fillPairDigits(*pairMemory_, bytes_);
            groupsStart_ = groupsStart(layout_);
            spacedDigitPlace_ = spacedDigitPlace(layout_);
            if (spacedDigitPlace_ <= 1) {
                fillSpaced(*pairMemory_, bytes_, layout_.places[spacedDigitPlace_ ^ 1U]);
            }
            pairs_ = pairMemory_.get();
        }
    }

private:
    ByteDigits bytes_;
    const LayoutPlaces& layout_;
    std::unique_ptr<PairDigits> pairMemory_;
    const PairDigits* pairs_ = nullptr;
    unsigned spacedDigitPlace_ = 2;
    // Where the layout's groups begin (groupsStart), once the input is long.
    std::uint32_t groupsStart_ = noPlace;
};

}  // namespace

std::unique_ptr<EncoderPart> makeEncoder(const FoldedDigits& digits, const LayoutPlaces& layout) {
    return makeEncoderOf<EncodeOps>(digits, layout);
}

}  // namespace vel::kernels::portableKernel

// Eight bytes at a time in a 64-bit word, in plain C++: the same on every
// processor and byte order. A word holds the bytes in memory order from its
// low end (byte i in bits 8i to 8i+7) whatever the byte order of the
// machine, so that shifting a word right moves its bytes towards the start.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vel::kernels::words {

using Word = std::uint64_t;
inline constexpr std::size_t wordBytes = sizeof(Word);

// The same byte in every place, and the high bit of every byte.
constexpr Word repeat(std::uint8_t byte) noexcept {
    return 0x0101010101010101ULL * byte;
}
inline constexpr Word highBits = repeat(0x80);

constexpr Word swapBytes(Word w) noexcept {
    w = (w & 0x00FF00FF00FF00FFULL) << 8 | ((w >> 8) & 0x00FF00FF00FF00FFULL);
    w = (w & 0x0000FFFF0000FFFFULL) << 16 | ((w >> 16) & 0x0000FFFF0000FFFFULL);
    return w << 32 | w >> 32;
}

inline Word load(const void* p) noexcept {
    Word w = 0;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) {
        w = swapBytes(w);
    }
    return w;
}

inline void store(void* p, Word w) noexcept {
    if constexpr (std::endian::native == std::endian::big) {
        w = swapBytes(w);
    }
    std::memcpy(p, &w, sizeof w);
}

// The high bit of each byte that is at least `least`, for words of ASCII
// bytes (below 0x80) and least from 1 to 0x80; the other bits are zero.
constexpr Word atLeast(Word ascii, std::uint8_t least) noexcept {
    return (ascii + repeat(static_cast<std::uint8_t>(0x80 - least))) & highBits;
}

// The high bits of a word (one per byte) gathered into eight bits, byte i
// in bit i.
constexpr unsigned gatherHighBits(Word high) noexcept {
    // Bit 8i + 7 goes to bit 56 + i; nothing else reaches the top byte, and
    // no two bits meet on the way.
    return static_cast<unsigned>((high * 0x0002040810204081ULL) >> 56);
}

// The whole byte for each high bit that is set.
constexpr Word spreadHighBits(Word high) noexcept {
    return (high << 1) - (high >> 7);
}

// How to squeeze the bytes of a word that a mask drops (bit i: byte i) out,
// the others moving to its low end, in order: the bytes to keep, then in three steps those that
// move down by one, two and four places (where they are by then), and the
// number kept. Each step moves every byte at most once and onto a place
// that is free by then, so the result does not depend on the bytes.
struct Squeeze {
    Word keep = 0;
    std::array<Word, 3> move{};
};

struct SqueezeTable {
    std::array<Squeeze, 256> steps{};
    std::array<std::uint8_t, 256> count{};
};

constexpr SqueezeTable makeSqueezeTable() noexcept {
    SqueezeTable table;
    for (unsigned mask = 0; mask < 256; ++mask) {
        Squeeze& entry = table.steps[mask];
        std::array<unsigned, 8> place{};  // where each kept byte is now
        std::array<unsigned, 8> distance{};
        unsigned kept = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if ((mask >> i & 1U) == 0) {
                entry.keep |= Word{0xFF} << (8 * i);
                place[i] = i;
                distance[i] = i - kept;
                ++kept;
            }
        }
        for (unsigned step = 0; step < 3; ++step) {
            for (unsigned i = 0; i < 8; ++i) {
                if ((mask >> i & 1U) == 0 && (distance[i] >> step & 1U) != 0) {
                    entry.move[step] |= Word{0xFF} << (8 * place[i]);
                    place[i] -= 1U << step;
                }
            }
        }
        table.count[mask] = static_cast<std::uint8_t>(kept);
    }
    return table;
}

inline constexpr SqueezeTable squeezeTable = makeSqueezeTable();

constexpr Word squeeze(Word w, const Squeeze& steps) noexcept {
    w &= steps.keep;
    for (unsigned step = 0; step < 3; ++step) {
        const Word moving = w & steps.move[step];
        w = (w ^ moving) | moving >> (8U << step);
    }
    return w;
}

// The reverse of squeezing: how to spread the bytes at the low end of a
// word to the places that a mask marks (bit i: byte i), in order, zeros
// elsewhere: the bytes to take (as many as the mask marks), then in three
// steps those that move up by four, two and one places (where they are by
// then). Each byte moves up no further than the byte after it, so each step
// moves it onto a place that is free by then.
struct Spread {
    Word take = 0;
    std::array<Word, 3> move{};
};

struct SpreadTable {
    std::array<Spread, 256> steps{};
    std::array<std::uint8_t, 256> count{};
};

constexpr SpreadTable makeSpreadTable() noexcept {
    SpreadTable table;
    for (unsigned mask = 0; mask < 256; ++mask) {
        Spread& entry = table.steps[mask];
        std::array<unsigned, 8> place{};  // where each byte taken is now
        std::array<unsigned, 8> distance{};
        unsigned taken = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if ((mask >> i & 1U) != 0) {
                entry.take |= Word{0xFF} << (8 * taken);
                place[taken] = taken;
                distance[taken] = i - taken;
                ++taken;
            }
        }
        for (unsigned step = 0; step < 3; ++step) {
            const unsigned by = 4U >> step;
            for (unsigned r = 0; r < taken; ++r) {
                if ((distance[r] & by) != 0) {
                    entry.move[step] |= Word{0xFF} << (8 * place[r]);
                    place[r] += by;
                }
            }
        }
        table.count[mask] = static_cast<std::uint8_t>(taken);
    }
    return table;
}

inline constexpr SpreadTable spreadTable = makeSpreadTable();

constexpr Word spread(Word w, const Spread& steps) noexcept {
    w &= steps.take;
    for (unsigned step = 0; step < 3; ++step) {
        const Word moving = w & steps.move[step];
        w = (w ^ moving) | moving << (32U >> step);
    }
    return w;
}

// Another way to drop the bytes of a word that a mask drops (bit i: byte i)
// when they are few: store the word, then, for each dropped byte but the
// last of the word, the eight bytes in memory from the one after it (byte
// from[i], the i-th such store) where the dropped byte would have gone,
// from[i] - (i + 1) bytes from where the word went; the bytes past the kept
// ones are left as they come. Stores that are not needed store bytes that
// follow the kept ones, so that there are always the same number. Where more
// are needed, fits is false. A word so dropped reads spliceReach bytes from
// its start, and writes 16 bytes from where it goes.
inline constexpr std::size_t spliceStores = 2;
inline constexpr std::size_t spliceReach = 18;
struct alignas(4) Splice {
    std::array<std::uint8_t, spliceStores> from;  // bytes into the word
    std::uint8_t kept;
    bool fits;
};

constexpr std::array<Splice, 256> makeSpliceTable() noexcept {
    std::array<Splice, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        Splice& splice = table[mask];
        unsigned stores = 0;
        unsigned dropped = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if ((mask >> i & 1U) == 0) {
                continue;
            }
            if (i + 1 < 8 && stores < spliceStores) {
                splice.from[stores] = static_cast<std::uint8_t>(i + 1);
            }
            stores += i + 1 < 8 ? 1 : 0;
            ++dropped;
        }
        splice.fits = stores <= spliceStores;
        splice.kept = static_cast<std::uint8_t>(8 - dropped);
        for (unsigned i = stores; i < spliceStores; ++i) {
            splice.from[i] = static_cast<std::uint8_t>(splice.kept + i + 1);  // to the first byte past the kept ones
        }
    }
    return table;
}

inline constexpr std::array<Splice, 256> spliceTable = makeSpliceTable();

namespace checks {

// Squeezing eight distinct bytes by every mask gives the others in order,
// at the low end.
constexpr bool squeezeKeepsOrder() {
    const Word bytes = 0x8877665544332211ULL;
    for (unsigned mask = 0; mask < 256; ++mask) {
        Word expected = 0;
        unsigned kept = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if ((mask >> i & 1U) == 0) {
                expected |= (bytes >> (8 * i) & 0xFF) << (8 * kept++);
            }
        }
        if (squeeze(bytes, squeezeTable.steps[mask]) != expected || squeezeTable.count[mask] != kept) {
            return false;
        }
    }
    return true;
}

// Spreading eight distinct bytes by every mask puts the first ones, in
// order, at the places it marks, and zeros elsewhere.
constexpr bool spreadKeepsOrder() {
    const Word bytes = 0x8877665544332211ULL;
    for (unsigned mask = 0; mask < 256; ++mask) {
        Word expected = 0;
        unsigned taken = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if ((mask >> i & 1U) != 0) {
                expected |= (bytes >> (8 * taken++) & 0xFF) << (8 * i);
            }
        }
        if (spread(bytes, spreadTable.steps[mask]) != expected || spreadTable.count[mask] != taken) {
            return false;
        }
    }
    return true;
}

constexpr bool gatherAndSpread() {
    for (unsigned mask = 0; mask < 256; ++mask) {
        Word high = 0;
        for (unsigned i = 0; i < 8; ++i) {
            high |= Word{(mask >> i) & 1U} << (8 * i + 7);
        }
        Word whole = 0;
        for (unsigned i = 0; i < 8; ++i) {
            whole |= Word{(mask >> i & 1U) != 0 ? 0xFFU : 0U} << (8 * i);
        }
        if (gatherHighBits(high) != mask || spreadHighBits(high) != whole) {
            return false;
        }
    }
    return true;
}

// Splicing eight distinct bytes (where it fits) gives the others in order,
// at the start, within the bytes that it may read and write.
constexpr bool spliceKeepsOrder() {
    // Eight distinct bytes, and the next in memory.
    std::array<std::uint8_t, spliceReach> source{};
    for (unsigned i = 0; i < source.size(); ++i) {
        source[i] = static_cast<std::uint8_t>(0x11 * (i + 1));
    }
    for (unsigned mask = 0; mask < 256; ++mask) {
        const Splice& splice = spliceTable[mask];
        if (!splice.fits) {
            continue;
        }
        std::array<std::uint8_t, 16> memory{};
        const auto put = [&memory, &source](unsigned at, unsigned from) {
            for (unsigned i = 0; i < 8; ++i) {
                memory.at(at + i) = source.at(from + i);
            }
        };
        put(0, 0);
        for (unsigned i = 0; i < spliceStores; ++i) {
            if (splice.from[i] < i + 1) {
                return false;
            }
            put(splice.from[i] - (i + 1), splice.from[i]);
        }
        unsigned kept = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if ((mask >> i & 1U) == 0 && memory[kept++] != source[i]) {
                return false;
            }
        }
        if (kept != splice.kept) {
            return false;
        }
    }
    return true;
}

}  // namespace checks

static_assert(checks::squeezeKeepsOrder());
static_assert(checks::spreadKeepsOrder());
static_assert(checks::spliceKeepsOrder());
static_assert(checks::gatherAndSpread());
static_assert(swapBytes(0x0102030405060708ULL) == 0x0807060504030201ULL);

}  // namespace vel::kernels::words

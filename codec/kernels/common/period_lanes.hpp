// The regular layout of code text (regular_layout.hpp) as the vector
// kernels with a byte shuffle in 16-byte lanes (AVX2, AVX-512BW) check and
// keep it. For each phase of the learned pattern they are given, once, the
// pattern's bytes and limits in blocks of 64 (the last reaching into the
// next period) and, for each lane of 16 bytes, the shuffle that moves its
// digits of the period to the front and where those go among the period's
// digits. A period is then checked by three vector operations per block
// (each byte xor the pattern's, plus the limit with saturation: a high bit
// marks any byte out of place) and its digits moved by one shuffle per
// block and one store per lane, with no mask worked out and no table looked
// up for it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "regular_layout.hpp"
#include "shuffles.hpp"

namespace vel::kernels::shuffles {

struct PeriodLanes {
    static constexpr std::size_t laneBytes = 16;
    static constexpr std::size_t blockBytes = 64;
    static constexpr std::size_t maxPeriod = regularLayout::maxPeriod;
    static constexpr std::size_t maxChecked = (maxPeriod + blockBytes - 1) / blockBytes * blockBytes;
    static constexpr std::size_t maxLanes = maxChecked / laneBytes;
    // (The checked bytes are then fewer than two periods.)
    static_assert(regularLayout::minPeriod >= blockBytes);

    // A byte xor the pattern's is below 10 where a digit belongs and is one
    // ('0' xor any other byte is at least 10), 0 where white space belongs
    // and is the pattern's; adding the limit with saturation sets the high
    // bit of anything else.
    static constexpr unsigned char digitLimit = 0x80 - 10;
    static constexpr unsigned char otherLimit = 0x80 - 1;
    // A shuffle's index that gives a zero byte.
    static constexpr unsigned char none = 0x80;

    std::uint32_t period = 0;
    std::uint32_t checked = 0;  // bytes checked from the start of a period, whole blocks
    std::uint32_t digits = 0;   // of a period
    alignas(64) std::array<unsigned char, maxChecked> expected{};
    alignas(64) std::array<unsigned char, maxChecked> limits{};
    // Per lane, the shuffle that moves its digits of the period to the
    // front, and where they go (lanes past the period's end keep nothing,
    // at its end).
    alignas(64) std::array<unsigned char, maxChecked> shuffle{};
    std::array<std::uint16_t, maxLanes> to{};

    // The bytes checked of a period of `size` bytes.
    static constexpr std::size_t checkedOf(std::size_t size) noexcept {
        return (size + blockBytes - 1) / blockBytes * blockBytes;
    }

    // Makes the lanes of a pattern of `size` places (blockBytes to
    // maxPeriod) whose places are in `expected`, checkedOf(size) of them
    // (into the next period).
    void make(std::size_t size) noexcept {
        period = static_cast<std::uint32_t>(size);
        checked = static_cast<std::uint32_t>(checkedOf(size));
        for (std::size_t i = 0; i < checked; ++i) {
            limits[i] = expected[i] == regularLayout::digitPlace ? digitLimit : otherLimit;
        }
        shuffle.fill(none);
        std::size_t kept = 0;
        for (std::size_t lane = 0; lane < checked / laneBytes; ++lane) {
            to[lane] = static_cast<std::uint16_t>(kept);
            const std::size_t start = lane * laneBytes;
            const std::size_t count = start >= size ? 0 : std::min(laneBytes, size - start);
            // The lane's digits of the period, a bit each, moved to the front
            // eight places at a time by the shuffles of keepEight. (A turn
            // comes with nearly every pass, so this is made often.)
            const auto places =
                static_cast<unsigned>(digitsOfEight(&expected[start]) | digitsOfEight(&expected[start + 8]) << 8) &
                ((1U << count) - 1);
            const unsigned low = places & 0xFFU;
            const unsigned high = places >> 8;
            const std::size_t lowCount = bitsOfEight[low];
            const std::size_t highCount = bitsOfEight[high];
            // Eight bytes of the first eight's shuffle, then eight of the
            // second's after its kept bytes (its places plus 8, then none,
            // where the fill left none past them).
            unsigned char* const s = shuffle.data() + start;
            std::memcpy(s, keepEight[low].data(), 8);
            std::uint64_t second = 0;
            std::memcpy(&second, keepEight[high].data(), 8);
            const std::uint64_t past = highCount == 8 ? 0 : ~std::uint64_t{0} << 8 * highCount;
            second = ((second + 0x0808080808080808ULL) & ~past) | (0x0101010101010101ULL * none & past);
            std::memcpy(s + lowCount, &second, 8);
            kept += lowCount + highCount;
        }
        digits = static_cast<std::uint32_t>(kept);
    }

    // The bits set in each byte.
    static constexpr auto bitsOfEight = [] {
        std::array<std::uint8_t, 256> bits{};
        for (unsigned mask = 0; mask < 256; ++mask) {
            bits[mask] = static_cast<std::uint8_t>(std::popcount(mask));
        }
        return bits;
    }();

    // A bit for each of the eight places from p on that is a digit's.
    static std::uint64_t digitsOfEight(const unsigned char* p) noexcept {
        static_assert(std::endian::native == std::endian::little, "the vector kernels are for x86-64");
        std::uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
        const std::uint64_t x = word ^ 0x0101010101010101ULL * regularLayout::digitPlace;
        // The high bit of each byte that is zero, the digits' (no carries).
        const std::uint64_t zero = ~(((x & low7) + low7) | x | low7);
        return (zero >> 7) * 0x0102040810204080ULL >> 56;
    }

    // The high bit of a byte whose place it does not fit, as the vector
    // code works it out (saturating), for any byte and place.
    static constexpr unsigned char mismatch(unsigned char byte, unsigned char place) noexcept {
        const unsigned sum =
            static_cast<unsigned>(byte ^ place) + (place == regularLayout::digitPlace ? digitLimit : otherLimit);
        return static_cast<unsigned char>((sum > 0xFF ? 0xFF : sum) & 0x80);
    }
};

constexpr bool periodLanesAgree() {
    for (unsigned byte = 0; byte < 0x100; ++byte) {
        for (unsigned place = 0; place < 0x80; ++place) {
            const auto b = static_cast<unsigned char>(byte);
            const auto p = static_cast<unsigned char>(place);
            if (p == regularLayout::notAPlace || regularLayout::placeOf(p) != p) {
                continue;  // not a place of a pattern
            }
            const bool fits = regularLayout::placeOf(b) == p;
            if ((PeriodLanes::mismatch(b, p) == 0) != fits) {
                return false;
            }
        }
    }
    return true;
}
static_assert(periodLanesAgree());

}  // namespace vel::kernels::shuffles

#ifndef VEL_KERNEL_TARGET
#error "a kernel's target.hpp defines VEL_KERNEL_TARGET before it includes period_lanes.hpp"
#endif

namespace vel::kernels::shuffles {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): a copy for each kernel's instructions

// A period's check and move by the lanes of a phase, in blocks of a
// kernel's vectors, held in registers: read from the lanes in the loop, they
// would be read again after every store, which may write anywhere. V, the
// kernel's vectors of V::bytes bytes, has
//   using Vector; static Vector held(const unsigned char* aligned) (to be
//   held in a register), load(const unsigned char* p), zero();
//   static Vector mismatch(Vector bad, Vector bytes, Vector expected,
//     Vector limits): bad or (bytes xor expected plus limits, saturating);
//   static bool any(Vector bad): whether a byte has its high bit set;
//   static void keepLanes(unsigned char* at, const std::uint16_t* to,
//     Vector bytes, Vector shuffle): each 16-byte lane of the shuffled bytes
//     stored at at + to[lane].
template <class V, std::size_t checked>
struct LaneChecks {
    static constexpr std::size_t blocks = checked / V::bytes;
    static constexpr std::size_t lanesPerBlock = V::bytes / PeriodLanes::laneBytes;
    typename V::Vector expected[blocks];
    typename V::Vector limits[blocks];
    typename V::Vector shuffle[blocks];

    VEL_KERNEL_TARGET explicit LaneChecks(const PeriodLanes& lanes) noexcept {
        for (std::size_t b = 0; b < blocks; ++b) {
            expected[b] = V::held(&lanes.expected[V::bytes * b]);
            limits[b] = V::held(&lanes.limits[V::bytes * b]);
            shuffle[b] = V::held(&lanes.shuffle[V::bytes * b]);
        }
    }

    // Checks the period from p on (its first `checked` bytes) and, where it
    // holds, moves its digits to k, advancing k (writing up to a lane past
    // them): whether it holds. `to` holds where each lane's digits go.
    VEL_KERNEL_TARGET bool keep(const std::uint16_t* to, std::size_t digits, const unsigned char* p,
                                unsigned char*& k) const noexcept {
        typename V::Vector bad = V::zero();
        unsigned char* const at = k;
        for (std::size_t b = 0; b < blocks; ++b) {
            const typename V::Vector bytes = V::load(p + V::bytes * b);
            bad = V::mismatch(bad, bytes, expected[b], limits[b]);
            V::keepLanes(at, to + lanesPerBlock * b, bytes, shuffle[b]);
        }
        if (V::any(bad)) {
            return false;
        }
        k = at + digits;
        return true;
    }
};

// The regular layout of a vector kernel with a byte shuffle in 16-byte
// lanes, of the vectors V (above).
template <class V>
class LaneLayout final : public regularLayout::Layout<LaneLayout<V>> {
public:
    [[nodiscard]] std::size_t reach() const noexcept { return lanes_.checked; }

    // Keeps the digits of the periods from p on while they hold, start before
    // stop and have reach() bytes before end, at kept, advancing kept;
    // returns where it stopped.
    VEL_KERNEL_TARGET const unsigned char* keepPeriods(const unsigned char* p, const unsigned char* stop,
                                                       const unsigned char* end, unsigned char*& kept) const noexcept {
        constexpr std::size_t block = PeriodLanes::blockBytes;
        static_assert(PeriodLanes::maxChecked == 4 * block && block % V::bytes == 0);
        switch (lanes_.checked / block) {
            case 1:
                return keepEach<block>(p, stop, end, kept);
            case 2:
                return keepEach<2 * block>(p, stop, end, kept);
            case 3:
                return keepEach<3 * block>(p, stop, end, kept);
            default:
                return keepEach<4 * block>(p, stop, end, kept);
        }
    }

    // Whether the period from p on (reach() bytes there) holds.
    [[nodiscard]] bool holds(const unsigned char* p) const noexcept {
        std::array<unsigned char, PeriodLanes::maxChecked + PeriodLanes::laneBytes> scratch;
        unsigned char* k = scratch.data();
        return keepPeriods(p, p + 1, p + reach(), k) != p;
    }

private:
    friend class regularLayout::Layout<LaneLayout<V>>;

    template <std::size_t checked>
    [[gnu::always_inline]] inline const unsigned char* keepEach(const unsigned char* p, const unsigned char* stop,
                                                                const unsigned char* end,
                                                                unsigned char*& kept) const noexcept {
        std::array<std::uint16_t, checked / PeriodLanes::laneBytes> to;
        std::copy_n(lanes_.to.begin(), to.size(), to.begin());
        const std::size_t period = lanes_.period;
        const std::size_t digits = lanes_.digits;
        const LaneChecks<V, checked> checks(lanes_);
        unsigned char* k = kept;
        while (p < stop && static_cast<std::size_t>(end - p) >= checked && checks.keep(to.data(), digits, p, k)) {
            p += period;
        }
        kept = k;
        return p;
    }

    void turned() noexcept {
        this->placesTaken(lanes_.expected.data(), PeriodLanes::checkedOf(this->period()));
        lanes_.make(this->period());
    }

    PeriodLanes lanes_;
};

}  // namespace
}  // namespace vel::kernels::shuffles

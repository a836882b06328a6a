// The regular layout of code text, as the kernels' decoders learn it: a
// stretch in which every byte is a digit or a byte of white space, in a
// pattern that repeats (velpack's groups and lines: "DDDDD DDDDD ... DDDDD
// \n", or a digit and a space over and over, lines of digits ended by
// "\r\n"). Once a kernel has learned such a layout, it checks each of its
// periods whole, a register at a time, and moves its digits to the kept
// bytes by the pattern, without finding the white space of each register.
// What is white space stays whitespace::isAsciiWhiteSpace: the pattern holds
// only bytes that it calls white, each checked as it stands, and every other
// place must hold a digit, which is never white. At the first period that
// does not hold, the kernel's general path takes over.
//
// Here is what does not depend on the kernel: the learning (the places of
// digits and white space, the shortest period), the phase on resuming, and
// when to try to learn again. A kernel's layout derives from Layout, and
// makes its own checks and moves for a phase of the pattern; a kernel's
// pass keeps the periods while they hold (then endedAt), and elsewhere
// keeps bytes by its general path (passed) and asks learnWhenDue.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "whitespace.hpp"

namespace vel::regularLayout {

// The longest period, and the bytes from where a layout is learned to the
// end that are enough to learn any layout and to check its first period (a
// kernel's check reads at most copyReach bytes past a period, or maxPeriod
// bytes in all).
inline constexpr std::size_t maxPeriod = 256;
inline constexpr std::size_t copyReach = 16;
inline constexpr std::size_t learnReach = 2 * maxPeriod + copyReach;

// The shortest period is lengthened to a whole number of periods of at
// least minPeriod bytes, and where that fits in maxPeriod, to a whole number
// of blocks too (the kernels check a period a register at a time, and none
// has a register wider than a block): then no register is read partly past
// the period.
inline constexpr std::size_t minPeriod = 64;
inline constexpr std::size_t blockBytes = 16;

constexpr std::size_t lengthened(std::size_t shortest) noexcept {
    const std::size_t whole = shortest * ((minPeriod + shortest - 1) / shortest);
    for (std::size_t blocks = whole; blocks <= maxPeriod; blocks += shortest) {
        if (blocks % blockBytes == 0) {
            return blocks;
        }
    }
    return whole;
}
static_assert(lengthened(6) == 96 && lengthened(2) == 64 && lengthened(61) == 122 && lengthened(100) == 100);

// The place that a byte fills in a pattern: digitPlace for a digit, the byte
// itself for white space, else notAPlace (which is neither).
inline constexpr unsigned char digitPlace = '0';
inline constexpr unsigned char notAPlace = 0;
static_assert(!whitespace::isAsciiWhiteSpace(notAPlace) && !whitespace::isAsciiWhiteSpace(digitPlace));

constexpr unsigned char placeOf(unsigned char byte) noexcept {
    if (byte >= '0' && byte <= '9') {
        return digitPlace;
    }
    return whitespace::isAsciiWhiteSpace(byte) ? byte : notAPlace;
}

// When the general path tries to learn a layout: waitAfterMiss bytes after
// a try that found none (doubled for every miss in a row, up to
// maxMissDoublings times), so that irregular text pays little for the
// tries, and waitAfterEnd bytes after a stretch of a layout came to an end.
class Tries {
public:
    static constexpr std::int64_t waitAfterMiss = 1024;
    static constexpr unsigned maxMissDoublings = 10;
    static constexpr std::int64_t waitAfterEnd = 256;

    [[nodiscard]] bool due() const noexcept { return wait_ <= 0; }
    // The general path has kept this many bytes.
    void passed(std::size_t bytes) noexcept { wait_ -= static_cast<std::int64_t>(bytes); }
    // A try found a layout (or none).
    void tried(bool found) noexcept {
        misses_ = found ? 0 : std::min(misses_ + 1, maxMissDoublings);
        wait_ = found ? 0 : waitAfterMiss << misses_;
    }
    // A stretch of a layout came to an end.
    void ended() noexcept { wait_ = waitAfterEnd; }

private:
    std::int64_t wait_ = 0;
    unsigned misses_ = 0;
};

// A learned pattern and its phase; Kernel (which derives from it) has
//   std::size_t reach() const: the bytes that the check of a period reads
//     from its start (at most the period and copyReach, or maxPeriod);
//   void turned(): makes its checks and moves for the phase now taken;
//   bool holds(const unsigned char* p) const: whether the period from p on
//     (reach() bytes there) holds.
template <class Kernel>
class Layout {
public:
    [[nodiscard]] std::size_t period() const noexcept { return period_; }

    // Learns the layout of the bytes from p on: the shortest pattern that
    // the bytes up to the first that is neither a digit nor white space (up
    // to sampleSize of them) repeat at least twice, lengthened as above.
    // False where there is none, or where it has no digit or is longer
    // than maxPeriod.
    bool learn(const unsigned char* p, const unsigned char* end) noexcept {
        const std::size_t available = std::min<std::size_t>(static_cast<std::size_t>(end - p), sampleSize);
        std::array<unsigned char, sampleSize> sample;  // the place of each byte
        std::size_t size = 0;
        for (; size < available; ++size) {
            sample[size] = placeOf(p[size]);
            if (sample[size] == notAPlace) {
                break;
            }
        }
        if (size < minSample) {
            return false;
        }
        // The longest proper border of each prefix (Knuth, Morris, Pratt):
        // the shortest period of the whole sample is its size less that of
        // its border.
        std::array<std::uint16_t, sampleSize> border;
        border[0] = 0;
        for (std::size_t i = 1; i < size; ++i) {
            std::size_t b = border[i - 1];
            while (b > 0 && sample[i] != sample[b]) {
                b = border[b - 1];
            }
            b += sample[i] == sample[b] ? 1 : 0;
            border[i] = static_cast<std::uint16_t>(b);
        }
        const std::size_t shortest = size - border[size - 1];
        const std::size_t whole = lengthened(shortest);
        if (2 * shortest > size || whole > maxPeriod ||
            std::find(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(shortest), digitPlace) ==
                sample.begin() + static_cast<std::ptrdiff_t>(shortest)) {
            return false;
        }
        for (std::size_t i = 0; i < whole; ++i) {
            places_[i] = sample[i % shortest];
        }
        period_ = static_cast<std::uint32_t>(whole);
        turnTo(0);
        return true;
    }

    // Where the general path is at p (end - p bytes there): learns the
    // layout from p on if a try is due and the bytes to learn from are
    // there; whether it did.
    bool learnWhenDue(const unsigned char* p, const unsigned char* end) noexcept {
        if (!tries_.due() || static_cast<std::size_t>(end - p) < learnReach) {
            return false;
        }
        const bool found = learn(p, end);
        tries_.tried(found);
        return found;
    }
    // The general path has kept this many bytes.
    void passed(std::size_t bytes) noexcept { tries_.passed(bytes); }
    // The periods stopped holding at `at`, in a pass that ends at end.
    void endedAt(const unsigned char* at, const unsigned char* end) noexcept {
        pauseAt(at, end);
        tries_.ended();
    }

    // Remembers that the period at `at` is the next (the phase does not
    // change within a pass), so that the next pass can guess its phase, and
    // that the pass ends at end: the next pass, if it comes in another
    // buffer, most likely goes on from there.
    void pauseAt(const unsigned char* at, const unsigned char* end) noexcept {
        pausedAt_ = reinterpret_cast<std::uintptr_t>(at);
        pausedLeft_ = static_cast<std::size_t>(end - at);
    }

    // Turns to the phase that p would have if the bytes since the pause
    // followed the pattern, else (where the pass came in another buffer) to
    // the phase it would have if it went on from the end of the last pass,
    // else to the first phase whose first places the
    // bytes from p on match; whether the period from p on then holds (end -
    // p bytes there). The phase is only a guess (the input may have gone on
    // in another way, or come in another buffer): the check decides.
    bool resume(const unsigned char* p, const unsigned char* end) noexcept {
        if (period_ == 0 || static_cast<std::size_t>(end - p) < kernel().reach()) {
            return false;
        }
        const std::size_t paused = phase_;
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const std::size_t ahead = at >= pausedAt_ ? (at - pausedAt_) % period_ : period_ - (pausedAt_ - at) % period_;
        const std::size_t inPlace = (phase_ + ahead) % period_;
        const std::size_t onFromEnd = (paused + pausedLeft_) % period_;
        // Where p lies beyond the end of the last pass, this pass most
        // likely came in another buffer: that guess first (each turn costs
        // the kernel its making of checks and moves).
        const bool sameBuffer = pausedLeft_ == 0 || (at >= pausedAt_ && at - pausedAt_ <= pausedLeft_);
        const std::size_t first = sameBuffer ? inPlace : onFromEnd;
        const std::size_t second = sameBuffer ? onFromEnd : inPlace;
        if (first != phase_) {
            turnTo(first);
        }
        if (kernel().holds(p)) {
            return true;
        }
        if (pausedLeft_ != 0 && second != phase_) {
            turnTo(second);
            if (kernel().holds(p)) {
                return true;
            }
        }
        // A whole period of places tells the phase (where the learned
        // pattern is itself one period of a shorter one, any phase of those
        // that match serves).
        for (std::size_t phase = 0; phase < period_; ++phase) {
            std::size_t i = 0;
            while (i < period_ && places_[(phase + i) % period_] == placeOf(p[i])) {
                ++i;
            }
            if (i == period_) {
                turnTo(phase);
                return kernel().holds(p);
            }
        }
        return false;
    }

protected:
    // The place i bytes from the start of a period in the phase taken
    // (any i: the pattern repeats).
    [[nodiscard]] unsigned char place(std::size_t i) const noexcept { return places_[(phase_ + i) % period_]; }
    // Writes the places of the first count bytes from the start of a
    // period in the phase taken (a period to two) to `to`.
    void placesTaken(unsigned char* to, std::size_t count) const noexcept {
        const std::size_t first = period_ - phase_;
        std::memcpy(to, places_.data() + phase_, first);
        std::memcpy(to + first, places_.data(), phase_);
        std::memcpy(to + period_, to, count - period_);
    }

private:
    static constexpr std::size_t sampleSize = 2 * maxPeriod;
    static constexpr std::size_t minSample = 2 * minPeriod;
    static_assert(learnReach >= sampleSize && learnReach >= maxPeriod + copyReach);

    Kernel& kernel() noexcept { return static_cast<Kernel&>(*this); }

    void turnTo(std::size_t phase) noexcept {
        phase_ = static_cast<std::uint32_t>(phase);
        kernel().turned();
    }

    std::uint32_t period_ = 0;  // 0: none learned
    std::uint32_t phase_ = 0;
    std::uintptr_t pausedAt_ = 0;
    std::size_t pausedLeft_ = 0;                     // the bytes from the pause to the end of its pass, where known
    std::array<unsigned char, maxPeriod> places_{};  // as learned
    Tries tries_;
};

}  // namespace vel::regularLayout

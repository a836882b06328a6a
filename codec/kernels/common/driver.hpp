// The driver of every kernel: the loops around a kernel's block operations
// and the parts (kernel.hpp) that hand them to the coders, written once.
//
// A kernel's files include this after its target.hpp, which defines
// VEL_KERNEL_TARGET: the attribute that compiles a function for the
// kernel's instructions (empty where its files are compiled for them
// anyway). Everything here is in an unnamed namespace, so each file that
// includes it gets its own copy, compiled for its kernel alone, and the
// block operations inline into the loops.
//
// A kernel then gives, in its own namespace:
//
//   struct EncodeOps, of static functions:
//     static constexpr std::size_t block: input bytes per block;
//     tables(const FoldedDigits&): its look-ups, loaded once per call (held
//       in registers while the loop stores anywhere);
//     bool encodeBlock(const Tables&, const unsigned char* p,
//       const unsigned char* end, char*& o): encodes the block at p into
//       its digits at o, advancing o (up to 128 bytes may be written past
//       them), or returns false, writing nothing, where it does not take
//       the block (a byte above 0x7F; see EncoderPart::encodeAscii);
//     void layOutBlock(const PatternTables&, std::uint32_t place,
//       const char* d, char* o): lays out the 64 bytes from place with the
//       digits from d (read up to 64 bytes on) at o.
//   A kernel whose encodeAscii, layOut and encodeLaidOut are not made of
//   such blocks (the portable kernel) gives a class made from (const
//   FoldedDigits&, const LayoutPlaces&) with those three and inputIsLong
//   instead, with the signatures of EncoderPart.
//
//   struct DecodeOps:
//     static constexpr std::size_t block: the least input keepAscii takes;
//     fusedChunk, where not defaultChunk (see keepThenDecode below);
//     keepAscii(p, end, kept), as DecoderPart's;
//     decodePairs(const PairTables&, bytes, count, out, bool digitsFrom64):
//       as DecoderPart's, where digitsFrom64 says that the bytes from the
//       64th on are digits;
//     where it has one, using Layout: its regular layout
//       (regular_layout.hpp) with keepPeriods(p, stop, end, kept);
//     where it has state for a long input, inputIsLong().
//   A kernel whose fused keepDecoded is its own (the portable kernel) gives
//   it, with the signature of DecoderPart, and the part calls it; its
//   DecodeOps may be made from (const PairTables&).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "kernel.hpp"
#include "pattern.hpp"
#include "regular_layout.hpp"

#ifndef VEL_KERNEL_TARGET
#error "a kernel's target.hpp defines VEL_KERNEL_TARGET before it includes the driver"
#endif

namespace vel::kernels {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): a copy for each kernel's instructions

// Input bytes encoded before their digits are laid out, and input bytes
// whose kept bytes are decoded before the next are kept: the digits and the
// kept bytes stay in the first level of cache between the two.
constexpr std::size_t encodeChunk = 2048;
constexpr std::size_t defaultChunk = 2048;

// Ops made for a coder: from its tables where it takes them, else as it is.
template <class Ops, class... Tables>
Ops opsFor(const Tables&... tables) {
    if constexpr (std::is_constructible_v<Ops, const Tables&...>) {
        return Ops(tables...);
    } else {
        return Ops{};
    }
}

struct NoPattern {
    explicit NoPattern(const LayoutPlaces& /*layout*/) noexcept {}
};

template <class Ops>
class Encoder final : public EncoderPart {
    // Whether the kernel gives blocks, which the loops here drive.
    static constexpr bool blocks = requires { Ops::block; };

public:
    Encoder(const FoldedDigits& digits, const LayoutPlaces& layout)
        : digits_(digits), ops_(opsFor<Ops>(digits, layout)), pattern_(layout) {}

    VEL_KERNEL_TARGET const unsigned char* encodeAscii(const unsigned char* p, const unsigned char* end,
                                                       char*& out) noexcept override {
        if constexpr (!blocks) {
            return ops_.encodeAscii(p, end, out);
        } else {
            const auto tables = Ops::tables(digits_);
            char* o = out;
            while (end - p >= static_cast<std::ptrdiff_t>(Ops::block) && Ops::encodeBlock(tables, p, end, o)) {
                p += Ops::block;
            }
            out = o;
            return p;
        }
    }

    VEL_KERNEL_TARGET std::size_t layOut(std::uint32_t& phase, const char* digits, std::size_t count,
                                         char*& out) noexcept override {
        if constexpr (!blocks) {
            return ops_.layOut(phase, digits, count, out);
        } else {
            PatternWalk walk(pattern_.masks, phase);
            const char* d = digits;
            char* o = out;
            std::size_t left = count;
            while (left >= 64) {
                Ops::layOutBlock(pattern_, walk.place, d, o);
                walk.next(d, left, o);
            }
            phase = walk.place;
            out = o;
            return count - left;
        }
    }

    VEL_KERNEL_TARGET const unsigned char* encodeLaidOut(const unsigned char* p, const unsigned char* end,
                                                         std::uint32_t& phase, char*& out,
                                                         std::uint64_t& digits) noexcept override {
        if constexpr (!blocks) {
            return ops_.encodeLaidOut(p, end, phase, out, digits);
        } else {
            return encodeThenLayOut(p, end, phase, out, digits);
        }
    }

    void inputIsLong() noexcept override {
        if constexpr (requires { ops_.inputIsLong(); }) {
            ops_.inputIsLong();
        }
    }

private:
    // Encodes a chunk of blocks into held, lays out what it can of the
    // digits there, moves the rest to the front; chunk after chunk.
    VEL_KERNEL_TARGET const unsigned char* encodeThenLayOut(const unsigned char* p, const unsigned char* end,
                                                            std::uint32_t& phase, char*& out,
                                                            std::uint64_t& laid) noexcept {
        constexpr auto block = static_cast<std::ptrdiff_t>(Ops::block);
        const auto tables = Ops::tables(digits_);
        const LayoutPlaces& layout = pattern_.places;
        // The digits not yet laid out (fewer than 64 between chunks), and
        // room for a chunk's digits and what the stores and loads reach past
        // them.
        alignas(64) std::array<char, 64 + 2 * encodeChunk + 128> held;
        std::size_t have = 0;
        PatternWalk walk(pattern_.masks, phase);
        char* o = out;
        std::uint64_t total = 0;
        while (end - p >= block) {
            const unsigned char* const stop = static_cast<std::size_t>(end - p) > encodeChunk ? p + encodeChunk : end;
            char* d = held.data() + have;
            const unsigned char* const from = p;
            while (stop - p >= block && Ops::encodeBlock(tables, p, end, d)) {
                p += block;
            }
            std::size_t left = static_cast<std::size_t>(d - held.data());
            const char* next = held.data();
            while (left >= 64) {
                Ops::layOutBlock(pattern_, walk.place, next, o);
                walk.next(next, left, o);
            }
            total += static_cast<std::size_t>(next - held.data());
            // The rest to the front (read past them, within held).
            std::array<char, 64> rest;
            std::memcpy(rest.data(), next, rest.size());
            std::memcpy(held.data(), rest.data(), rest.size());
            have = left;
            if (p == from || p != stop) {
                break;  // a block that the kernel does not take
            }
        }
        // The digits left, a byte at a time.
        std::uint32_t place = walk.place;
        for (std::size_t i = 0; i < have;) {
            const char next = layout.places[place];
            *o++ = next == '\0' ? held[i++] : next;
            place = place + 1 == layout.period ? 0 : place + 1;
        }
        total += have;
        phase = place;
        out = o;
        laid += total;
        return p;
    }

    const FoldedDigits& digits_;
    Ops ops_;
    std::conditional_t<blocks, PatternTables, NoPattern> pattern_;
};

// The bytes that the general path keeps between two looks at whether to try
// to learn a layout (at most the least wait between two tries).
constexpr std::ptrdiff_t generalStep = 256;
static_assert(generalStep <= regularLayout::Tries::waitAfterEnd);

template <class Ops>
struct LayoutOf {
    struct None {};
    using Type = None;
};
template <class Ops>
requires requires {
    typename Ops::Layout;
}
struct LayoutOf<Ops> {
    using Type = typename Ops::Layout;
};

template <class Ops>
class Decoder final : public DecoderPart {
public:
    explicit Decoder(const PairTables& tables) : tables_(tables), ops_(opsFor<Ops>(tables)) {}

    VEL_KERNEL_TARGET const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end,
                                                     unsigned char*& kept) noexcept override {
        return ops_.keepAscii(p, end, kept);
    }

    VEL_KERNEL_TARGET std::size_t decodePairs(const unsigned char* bytes, std::size_t count,
                                              char*& out) noexcept override {
        return ops_.decodePairs(tables_, bytes, count, out, false);
    }

    VEL_KERNEL_TARGET const unsigned char* keepDecoded(const unsigned char* p, const unsigned char* end,
                                                       unsigned char* kept, std::size_t& count,
                                                       char*& out) noexcept override {
        if constexpr (requires { ops_.keepDecoded(p, end, kept, count, out); }) {
            return ops_.keepDecoded(p, end, kept, count, out);
        } else {
            return keepThenDecode(p, end, kept, count, out);
        }
    }

    void inputIsLong() noexcept override {
        if constexpr (requires { ops_.inputIsLong(); }) {
            ops_.inputIsLong();
        }
        if constexpr (hasLayout) {
            layout_.reset(new (std::nothrow) Layout);
        }
    }

private:
    using Layout = typename LayoutOf<Ops>::Type;
    static constexpr bool hasLayout = requires { typename Ops::Layout; };

    static constexpr std::size_t fusedChunk() noexcept {
        if constexpr (requires { Ops::fusedChunk; }) {
            return Ops::fusedChunk;
        } else {
            return defaultChunk;
        }
    }

    // Keeps a chunk of the input (the periods of a regular layout while they
    // hold, else by the general path, learning a layout when a try is due),
    // then decodes the pairs kept, the rest moved to the front; chunk after
    // chunk.
    VEL_KERNEL_TARGET const unsigned char* keepThenDecode(const unsigned char* p, const unsigned char* end,
                                                          unsigned char* kept, std::size_t& count,
                                                          char*& out) noexcept {
        constexpr auto block = static_cast<std::ptrdiff_t>(Ops::block);
        static_assert(generalStep % block == 0);
        std::size_t held = count;
        char* o = out;
        Layout* const layout = layout_.get();
        bool regular = false;
        if constexpr (hasLayout) {
            regular = layout != nullptr && layout->resume(p, end);
        }
        while (end - p >= block) {
            const unsigned char* const stop = static_cast<std::size_t>(end - p) > fusedChunk() ? p + fusedChunk() : end;
            unsigned char* k = kept + held;
            const unsigned char* const from = p;
            bool digitsOnly = layout != nullptr;  // whether only periods of a layout kept bytes here
            while (stop - p >= block) {
                if constexpr (hasLayout) {
                    if (layout != nullptr) {
                        if (regular) {
                            p = layout->keepPeriods(p, stop, end, k);
                            if (stop - p < block) {
                                break;
                            }
                            regular = false;
                            layout->endedAt(p, end);
                        } else if (layout->learnWhenDue(p, end)) {
                            regular = true;
                            continue;
                        }
                        // The general path, a step at a time between the
                        // tries to learn.
                        const unsigned char* const until = stop - p > generalStep ? p + generalStep : stop;
                        const unsigned char* const q = ops_.keepAscii(p, until, k);
                        layout->passed(static_cast<std::size_t>(q - p));
                        digitsOnly = false;
                        const bool ascii = until - q < block;
                        p = q;
                        if (!ascii) {
                            break;
                        }
                        continue;
                    }
                }
                p = ops_.keepAscii(p, stop, k);
                break;
            }
            const auto size = static_cast<std::size_t>(k - kept);
            // (The bytes before the 64th may have been kept before.)
            const std::size_t used = ops_.decodePairs(tables_, kept, size, o, digitsOnly);
            held = size - used;
            // The rest (fewer than 64) to the front.
            std::array<unsigned char, 64> rest;
            std::memcpy(rest.data(), kept + used, rest.size());
            std::memcpy(kept, rest.data(), rest.size());
            if (p == from || stop - p >= block) {
                break;  // a block that is not ASCII
            }
        }
        if constexpr (hasLayout) {
            if (regular) {
                layout->pauseAt(p, end);
            }
        }
        count = held;
        out = o;
        return p;
    }

    const PairTables& tables_;
    Ops ops_;
    // The layout of the code text, once the input is long (without memory
    // for it, the part goes on without).
    std::unique_ptr<Layout> layout_;
};

template <class Ops>
std::unique_ptr<EncoderPart> makeEncoderOf(const FoldedDigits& digits, const LayoutPlaces& layout) {
    return std::make_unique<Encoder<Ops>>(digits, layout);
}

template <class Ops>
std::unique_ptr<DecoderPart> makeDecoderOf(const PairTables& tables) {
    return std::make_unique<Decoder<Ops>>(tables);
}

}  // namespace
}  // namespace vel::kernels

// The seam between the byte-at-a-time code of the encoder and decoder and
// the kernels that do the bulk of the work.
//
// A kernel is a folder codec/kernels/NAME/ (built when NAME is listed in the
// CMake cache variable VEL_KERNELS; kernels/portable/ always) that defines
// one `const Kernel` named NAME in namespace vel::kernels. It is registered
// by its name in the list vel_kernels_known of codec/CMakeLists.txt, which
// orders the kernels, the fastest first; dispatch.cpp chooses among them.
// For every coder a kernel makes a part of its own (an EncoderPart, a
// DecoderPart) that holds whatever tables the kernel derives for that coder,
// made once with the coder and kept by reset(). Each function of a part
// does the middle of a buffer: whole blocks of the size it likes, as far as
// it can, and returns where it stopped; the byte-at-a-time code does the
// head and the tail, and everything a kernel leaves. A kernel without parts
// (plain) leaves all of it to that code. Kernels derive their tables only
// from those below, which the portable code derives from the code format,
// so they cannot disagree with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "format.hpp"
#include "vel/codec.hpp"

namespace vel::kernels {

// The encoder's look-up of ASCII bytes from 0x20 on, by folded byte: bit 5
// cleared where bit 6 is set (so that a lower-case letter and its capital
// share a place), then the low six bits. first holds the first digit of the
// byte's shifted code with the high bit set where the byte has no code;
// second holds the second digit.
constexpr unsigned foldedPlace(unsigned byte) noexcept {
    return (byte & ~((byte >> 1) & 0x20U)) % 64;
}
struct FoldedDigits {
    std::array<char, 64> first{};
    std::array<char, 64> second{};
};

// Input from this many bytes on is long: a kernel may then make tables that
// cost more to make than a short input would repay (see inputIsLong).
inline constexpr std::uint64_t longInputFrom = std::uint64_t{1} << 18;

// Layouts that repeat within this many bytes are laid out by their pattern.
inline constexpr std::size_t maxLayoutPeriod = 1024;

// The layout of the encoder's digits as a pattern, when it repeats every
// period bytes (period 0: it does not repeat within maxLayoutPeriod): the
// byte of every place of the period, 0 for a digit, else the separator;
// the 64 places after the period repeat its start, so that the 64 bytes
// from every place can be read straight on. Made by the layout
// (layout.hpp); kernels derive their own tables from it (pattern.hpp).
struct LayoutPlaces {
    std::uint32_t period = 0;
    std::array<char, maxLayoutPeriod + 64> places{};
};

// The decoder's look-up of pairs: the value of each ASCII byte (a digit its
// value, '+' plusValue, '-' minusValue, else noValue), and the symbol of a
// pair (0 where it is rejected) by pairIndex of its two values.
inline constexpr unsigned char plusValue = 10;
inline constexpr unsigned char minusValue = 11;
inline constexpr unsigned char noValue = 0x80;
constexpr unsigned pairIndex(unsigned first, unsigned second) noexcept {
    return 10 * first + second;
}
struct PairTables {
    std::array<unsigned char, 128> valueOfByte{};
    std::array<char, 128> symbolOfValue{};
};
static_assert(pairIndex(minusValue, 9) < PairTables{}.symbolOfValue.size() && plusValue > 9 && minusValue > 9 &&
                  plusValue != minusValue,
              "the index of every pair with a value has a place of its own");

// The symbol of a pair of two digits depends only on its number (its
// pairIndex) modulo this, as the number is shifted back modulo the size of
// the alphabet (decoder.cpp, which fills the table, checks it): a kernel may
// look up such a pair by the remainder alone.
inline constexpr unsigned digitPairCycle = static_cast<unsigned>(format::alphabetSize);

// How far past its output a kernel may store: the output of the encoder's
// bulk function is at most two digits per input byte, and that of the others
// at most one byte per input byte.
inline constexpr std::size_t encodeOverrun = encoderSlack;
inline constexpr std::size_t keepOverrun = 64;
inline constexpr std::size_t decodeOverrun = decoderSlack;

// What a kernel does for one encoder. Made with the encoder from its
// tables, which outlive it; kept while the encoder starts over.
class EncoderPart {
public:
    EncoderPart() = default;
    EncoderPart(const EncoderPart&) = delete;
    EncoderPart& operator=(const EncoderPart&) = delete;
    EncoderPart(EncoderPart&&) = delete;
    EncoderPart& operator=(EncoderPart&&) = delete;
    virtual ~EncoderPart() = default;

    // Encodes ASCII bytes from p on into their digits at out (bytes without
    // a code give none), advancing out; stops where fewer than a block are
    // left, or at a block that holds a byte above 0x7F. (A kernel may go on
    // through a block whose bytes above 0x7F are neither 0xC4 nor 0xC5 and
    // that has two more bytes after it before end: such bytes give no
    // digits, and a character that begins in the block ends before end.)
    // out has room for two digits per byte plus encodeOverrun.
    virtual const unsigned char* encodeAscii(const unsigned char* p, const unsigned char* end, char*& out) noexcept = 0;

    // Lays out count digits by the layout's pattern (which has a period)
    // from place phase on, in whole blocks, advancing phase and out; returns
    // the number of digits used. digits may be read and out written up to
    // encodeOverrun bytes past the digits and their layout.
    virtual std::size_t layOut(std::uint32_t& phase, const char* digits, std::size_t count, char*& out) noexcept = 0;

    // encodeAscii and layOut in one pass, the digits kept close at hand
    // between the two: encodes whole blocks of ASCII bytes from p on and lays
    // their digits out by the layout's pattern (which has a period) from
    // place phase on, advancing phase and out, and adds the number of digits
    // laid out to digits. Stops where fewer than a block are left, or at a
    // block that holds a byte above 0x7F; returns where it stopped. out has
    // room for the layout of two digits per byte plus encodeOverrun. A
    // kernel without it leaves everything to the two.
    virtual const unsigned char* encodeLaidOut(const unsigned char* p, const unsigned char* end, std::uint32_t& phase,
                                               char*& out, std::uint64_t& digits) noexcept {
        static_cast<void>(end);
        static_cast<void>(phase);
        static_cast<void>(out);
        static_cast<void>(digits);
        return p;
    }

    // The input has become long (longInputFrom); called once per part.
    virtual void inputIsLong() noexcept {}
};

// What a kernel does for one decoder, in the same manner.
class DecoderPart {
public:
    DecoderPart() = default;
    DecoderPart(const DecoderPart&) = delete;
    DecoderPart& operator=(const DecoderPart&) = delete;
    DecoderPart(DecoderPart&&) = delete;
    DecoderPart& operator=(DecoderPart&&) = delete;
    virtual ~DecoderPart() = default;

    // Copies the ASCII bytes from p on that are not white space to kept,
    // advancing kept; stops where fewer than a block are left, or at a
    // block that holds a byte above 0x7F. kept has room for keepOverrun
    // bytes past the input.
    virtual const unsigned char* keepAscii(const unsigned char* p, const unsigned char* end,
                                           unsigned char*& kept) noexcept = 0;

    // Decodes whole blocks of pairs from bytes on, appending their symbols
    // at out, advancing out; returns the number of bytes used (even, at most
    // count).
    virtual std::size_t decodePairs(const unsigned char* bytes, std::size_t count, char*& out) noexcept = 0;

    // keepAscii and decodePairs in one pass, the kept bytes kept close at
    // hand between the two: kept holds count bytes kept before (fewer than
    // 64); keeps the ASCII bytes from p on that are not white space after
    // them and decodes whole blocks of pairs from the front as it goes,
    // appending their symbols at out, advancing out. Stops where fewer than
    // a block are left, or at a block that holds a byte above 0x7F; returns
    // where it stopped, with the bytes kept and not decoded (fewer than 64)
    // at the front of kept and their number in count. kept has room for
    // keepOverrun bytes past the input and count. A kernel without it leaves
    // everything to the two.
    virtual const unsigned char* keepDecoded(const unsigned char* p, const unsigned char* end, unsigned char* kept,
                                             std::size_t& count, char*& out) noexcept {
        static_cast<void>(end);
        static_cast<void>(kept);
        static_cast<void>(count);
        static_cast<void>(out);
        return p;
    }

    virtual void inputIsLong() noexcept {}
};

// The makers of a kernel's parts; they throw std::bad_alloc when memory
// runs out. The driver (kernels/common/driver.hpp) makes them of a
// kernel's block operations.
using MakeEncoder = std::unique_ptr<EncoderPart>(const FoldedDigits& digits, const LayoutPlaces& layout);
using MakeDecoder = std::unique_ptr<DecoderPart>(const PairTables& tables);

struct Kernel {
    std::string_view name;
    // Whether this processor and its operating system run the kernel.
    bool (*runs)() noexcept;
    // Null: the byte-at-a-time code does everything.
    MakeEncoder* makeEncoder;
    MakeDecoder* makeDecoder;
    // The names of the features of the processor or its operating system
    // that the kernel needs and this one lacks ("AVX512-VBMI"); null where
    // the kernel needs nothing that a processor of its architecture may
    // lack.
    std::vector<std::string_view> (*lacks)() = nullptr;
};

// The portable kernel (kernels/portable/): plain C++, always built, run
// where no vector kernel runs.
extern const Kernel portable;

// No bulk functions: the portable code does everything a byte at a time, as
// it does the head and the tail for the others. The reference against which
// the others are checked.
inline constexpr Kernel plain{"plain", []() noexcept { return true; }, nullptr, nullptr};

// The kernel named name (empty: the fastest that runs here), or nullptr when
// it is not built or does not run here.
const Kernel* choose(std::string_view name) noexcept;

// The kernel of a new coder whose settings name name: as choose, but an
// empty name takes the kernel named by the environment variable VEL_KERNEL
// where that is set and not empty (read once per process), and a kernel that
// is not built or does not run here throws std::invalid_argument that names
// it, and says why.
const Kernel& forCoder(std::string_view name);

}  // namespace vel::kernels

// The codec of velpack and velunpack: text to two-digit code text and back,
// as a library.
//
// The codec is pure: it reads no file, writes nothing, knows no options and
// no process. It works on caller-owned memory and allocates when an
// Encoder or Decoder is made; once an input has become long, a kernel may
// take a larger table that speeds it up (and goes on without it when
// memory is short): nothing fails for want of memory while a coder runs.
//
// Streaming, in the manner of zlib: feed() takes as much of its input as it
// can without running out of output room, produces what fits and says how
// much it took and produced; the caller passes on the output (or keeps it)
// and calls again with the rest of the input. finish() ends the input. The
// output handed out is final: nothing is ever taken back, so a caller may
// pass it on at once. One line through a buffer of fixed size:
//
//     // The code text of a line of text, shift 2, in groups of four.
//     std::string encodeLine(vel::Encoder& encoder, std::string_view line) {
//         std::string result;
//         std::array<char, 4096> room{};  // more than encodedSizeBound(8, ...)
//         for (bool done = false; !done;) {
//             const vel::Progress step = encoder.feed(line, room);
//             result.append(room.data(), step.produced);
//             line.remove_prefix(step.taken);
//             done = step.done;
//         }
//         for (bool done = false; !done;) {
//             const vel::Progress step = encoder.finish(room);
//             result.append(room.data(), step.produced);
//             done = step.done;
//         }
//         return result;  // and the encoder is ready for the next line
//     }
//
//     int main() {
//         vel::Encoder encoder({.shift = 2, .groupSize = 4});
//         std::cout << encodeLine(encoder, "This is a test") << '\n';  // 2210 1121 0211 2102 0302 2207 2122
//         std::cout << encodeLine(encoder, "Hello") << '\n';           // 1007 1414 17
//         return 0;
//     }
//
// The contract of feed and finish, for both coders:
//
// - Room. A call writes only into the span `out` it is given, from its
//   start: never before it, never past its end. It may write up to
//   encoderSlack (decoderSlack) bytes past what it produces, inside the
//   span, so the bytes of the span past `produced` are undefined after the
//   call. Output is never taken back: the caller may pass on or overwrite
//   the produced bytes before the next call.
// - How much room. A caller that gives every call the unused rest of one
//   buffer of encodedSizeBound(n, settings) (decodedSizeBound(n)) bytes,
//   where n is the whole input, never sees input refused for want of room.
//   With less, each call still makes progress while its span holds at least
//   encodedSizeBound(8, settings) (decodedSizeBound(8)) bytes; with less
//   than that a call may do nothing and say so (needsRoom).
// - Progress. taken: input bytes used from the start of `in`, which are
//   not to be given again (the rest is given again on the next call);
//   produced: output bytes at the start of `out`; done: feed took all of
//   its input, finish completed the result (it then needs no further call,
//   and the coder starts over as reset() leaves it); needsRoom: the call
//   could neither take nor produce anything for want of output room, and
//   the caller must give more room (a call given the room above never sets
//   it). A call that is not done is called again, with the input it did
//   not take and fresh room.
// - Input. Any bytes, in pieces of any size, cut anywhere (inside a UTF-8
//   character too); feed never reads outside `in` and keeps no pointer into
//   it after it returns.
// - Lifetime. A coder takes its memory when it is made (tens of kilobytes;
//   a kernel takes larger tables only once the input is long, or shares
//   them among the coders of the process) and keeps it until it is
//   destroyed, through reset() too. On a moved-from coder, feed, finish
//   and reset throw std::logic_error (so that no loop spins on it) and
//   kernel() is empty; assigning a coder to it makes it usable again.
// - Threads. A coder is used by one thread at a time; distinct coders may
//   run in parallel, and the free functions of this header may be called
//   from any thread.
// - Errors. feed, finish and reset never fail, and throw only on a
//   moved-from coder (above); the constructors throw std::invalid_argument
//   for a kernel that is not built or does not run here and std::bad_alloc
//   when memory runs out. The message of the refusal is one line, the one
//   that the programs print after their name, for example
//     VEL_KERNEL: kernel "avx512" is built in but does not run on this
//     processor: it needs AVX512-VBMI, AVX512-VBMI2 and AVX512-BITALG;
//     kernels that run here: avx512bw, avx2, portable, plain
//   ("VEL_KERNEL: " only where the environment named the kernel).
#pragma once

#if !defined(__cplusplus) || (__cplusplus < 202002L && !(defined(_MSVC_LANG) && _MSVC_LANG >= 202002L))
#error "vel/codec.hpp needs C++20 (for example -std=c++20); from C or an older C++, include vel/vel.h"
#endif

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "vel/export.h"
#include "vel/version.h"

namespace vel {

// The 37 symbols of the code: a symbol's code is its position here (space
// 0, A to Z 1 to 26, the digits 27 to 36). A change to this text changes
// the format of both programs.
inline constexpr std::string_view alphabet = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The reading of code text with one shift follows from the reading with
// shift 0: decoding with shift s gives, symbol for symbol, what decoding
// with shift 0 gives, each symbol moved s places back in the alphabet,
// cyclically. This is the code (position in the alphabet) that code
// becomes, for any code below the alphabet's size and any shift.
constexpr std::size_t rotatedCode(std::size_t code, std::int64_t shift) noexcept {
    const auto size = static_cast<std::int64_t>(alphabet.size());
    const std::int64_t rotated = (static_cast<std::int64_t>(code) % size - shift % size) % size;
    return static_cast<std::size_t>(rotated < 0 ? rotated + size : rotated);
}

// How the encoder lays out its digits. groupSize > 0 cuts the digit string
// into groups of that many digits separated by one space; lineSize > 0 then
// ends a line after that many groups, or, without groups, after that many
// digits. Zero or negative switches either off. kernel names the kernel to
// use (see builtKernels); empty means the one that the environment
// variable VEL_KERNEL names where it is set and not empty (read when the
// first coder of the process is made), else the fastest one that this
// processor runs; fastestKernel ("fastest") the fastest one that this
// processor runs whatever VEL_KERNEL says; "portable" the portable code alone (eight bytes at a time, on every
// processor), "plain" the portable code a byte at a time (slow; the others
// are checked against it).
inline constexpr std::string_view fastestKernel = "fastest";

struct EncoderSettings {
    std::int64_t shift = 0;
    std::int64_t groupSize = 0;
    std::int64_t lineSize = 0;
    std::string_view kernel{};
};

struct DecoderSettings {
    std::int64_t shift = 0;
    std::string_view kernel{};
};

// What one call of feed or finish did (see the contract at the top).
struct Progress {
    std::size_t taken = 0;     // input bytes used
    std::size_t produced = 0;  // output bytes at the start of the span
    bool done = false;         // feed: all input taken; finish: the result is complete
    bool needsRoom = false;    // nothing taken or produced for want of room: give more
};

// Bytes that a call may write past the end of what it produces (within the
// span it is given).
inline constexpr std::size_t encoderSlack = 128;
inline constexpr std::size_t decoderSlack = 64;

namespace detail::saturating {

constexpr std::uint64_t add(std::uint64_t a, std::uint64_t b) noexcept {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

constexpr std::uint64_t multiply(std::uint64_t a, std::uint64_t b) noexcept {
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                       : a * b;
}

}  // namespace detail::saturating

namespace detail {

// The bytes of a text, as the coders take them.
inline std::span<const unsigned char> bytesOf(std::string_view text) noexcept {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

}  // namespace detail

// The length of the layout of digitCount digits (see EncoderSettings): one
// separator (a space, or a line feed without groups) before every digit that
// begins a group, and a line feed after the space that ends a line of
// groups; nothing before the first digit or after the last. Saturates at the
// largest 64-bit value.
constexpr std::uint64_t layoutLength(std::uint64_t digitCount, std::int64_t groupSize, std::int64_t lineSize) noexcept {
    if (digitCount == 0) {
        return 0;
    }
    const std::uint64_t before = digitCount - 1;  // digits that a separator may follow
    const std::uint64_t lines = lineSize > 0 ? static_cast<std::uint64_t>(lineSize) : 0;
    if (groupSize > 0) {
        const std::uint64_t spaces = before / static_cast<std::uint64_t>(groupSize);
        return detail::saturating::add(detail::saturating::add(digitCount, spaces), lines > 0 ? spaces / lines : 0);
    }
    return detail::saturating::add(digitCount, lines > 0 ? before / lines : 0);
}

// Output room that the whole result of an encoder input of inputSize bytes
// never exceeds (at most two digits per input byte, laid out, and the slack).
constexpr std::uint64_t encodedSizeBound(std::uint64_t inputSize, const EncoderSettings& settings) noexcept {
    const std::uint64_t digits = detail::saturating::multiply(inputSize, 2);
    return detail::saturating::add(layoutLength(digits, settings.groupSize, settings.lineSize), encoderSlack);
}

// The same for the decoder: at most one symbol per two input bytes.
constexpr std::uint64_t decodedSizeBound(std::uint64_t inputSize) noexcept {
    return detail::saturating::add(inputSize / 2, decoderSlack);
}

// The kernels of this build, the fastest first; "portable" and "plain" are
// always there and always last. Which of them this processor runs:
// kernelRuns.
VEL_API std::span<const std::string_view> builtKernels() noexcept;
VEL_API bool kernelRuns(std::string_view name) noexcept;

// The version of the library in use, as VEL_VERSION_STRING ("1.0.0") had
// it when the library was built.
VEL_API std::string_view version() noexcept;

// One-shot calls: the whole result of one text at once, in a string made
// as large as encodedSizeBound (decodedSizeBound) of the text's size and
// filled by the coder in place. A short text goes through a coder that
// each thread keeps for the settings of its last call (one encoder and one
// decoder, freed when the thread ends), a long one through a coder made for
// it. encode gives velpack's code text
// of the text as its one line, that is of the text up to its first line
// feed, without the line feed that velpack ends it with; decode gives
// velunpack's reading of the code text, without its final line feed. They
// throw as the constructors below do, and std::length_error where the
// result cannot be held in memory.
VEL_API std::string encode(std::string_view text, const EncoderSettings& settings = {});
VEL_API std::string decode(std::string_view code, const DecoderSettings& settings = {});

// Encodes one line of UTF-8 text (without its line feed), fed in pieces of
// any size. White space (Unicode White_Space) is trimmed at both ends; the
// letters A to Z in either case, the digits, the space, U+0131 (as I) and
// U+017F (as S) become their shifted two-digit codes; every other character
// and every byte that is not valid UTF-8 is dropped. Spaces at the end of
// what has been fed are held back until a character that is not white space
// follows (finish drops them).
class VEL_API Encoder {
public:
    // Throws std::invalid_argument when the kernel (settings.kernel, or
    // VEL_KERNEL) is not built or does not run here, std::bad_alloc when
    // memory runs out.
    explicit Encoder(const EncoderSettings& settings);
    ~Encoder();
    Encoder(Encoder&& other) noexcept;
    Encoder& operator=(Encoder&& other) noexcept;

    // Takes the next piece of the line (see the contract at the top).
    [[nodiscard]] Progress feed(std::span<const unsigned char> in, std::span<char> out);
    [[nodiscard]] Progress feed(std::string_view in, std::span<char> out) { return feed(detail::bytesOf(in), out); }
    // Ends the line: drops the white space at its end. Call again, with
    // fresh room, until done.
    [[nodiscard]] Progress finish(std::span<char> out);
    // Starts over, with the same settings and kernel and the memory it has:
    // the next input is coded exactly as by a freshly made encoder. Output
    // not yet handed out by finish is dropped.
    void reset();

    // The kernel in use.
    [[nodiscard]] std::string_view kernel() const noexcept;

private:
    struct VEL_HIDDEN State;
    std::unique_ptr<State> state_;
};

// Decodes code text fed in pieces of any size: white space (Unicode
// White_Space, as UTF-8) anywhere is ignored; the rest is taken two bytes at a time. A pair of two
// ASCII digits, or a sign and one digit, is a number that is shifted back
// modulo 37 and becomes a symbol (space, A to Z, 0 to 9); any other pair is
// skipped, and a single byte left at the end is ignored.
class VEL_API Decoder {
public:
    // Throws as Encoder's constructor does.
    explicit Decoder(const DecoderSettings& settings);
    ~Decoder();
    Decoder(Decoder&& other) noexcept;
    Decoder& operator=(Decoder&& other) noexcept;

    // Takes the next piece of the input (see the contract at the top).
    [[nodiscard]] Progress feed(std::span<const unsigned char> in, std::span<char> out);
    [[nodiscard]] Progress feed(std::string_view in, std::span<char> out) { return feed(detail::bytesOf(in), out); }
    // Ends the input: a byte left without the second of its pair is
    // ignored. Call again, with fresh room, until done.
    [[nodiscard]] Progress finish(std::span<char> out);
    // Starts over, as Encoder::reset does.
    void reset();

    [[nodiscard]] std::string_view kernel() const noexcept;

private:
    struct VEL_HIDDEN State;
    std::unique_ptr<State> state_;
};

// The one-shot calls through the caller's coder, with its settings: reset,
// then given the whole input and finished (and so left reset). They throw
// std::logic_error on a moved-from coder and std::length_error as encode
// and decode above.
VEL_API std::string encode(Encoder& coder, std::string_view text);
VEL_API std::string decode(Decoder& coder, std::string_view code);

}  // namespace vel

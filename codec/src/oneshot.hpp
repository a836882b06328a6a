// The one-shot calls' run of a coder over a whole input into the caller's
// room, for vel::encode and vel::decode and for vel_encode and vel_decode.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "vel/codec.hpp"

namespace vel::oneshot {

// Resets coder, gives it all of input and finishes it, into out: returns
// the size of the result. bound is room that the result never exceeds
// (encodedSizeBound or decodedSizeBound of the input's size). Where out has
// that room, the coder writes straight into it; else the result is made
// twice through a small buffer of its own, first for its size alone, and
// when that is more than out.size() nothing is written into out. Throws
// std::logic_error if the coder refuses input given room enough.
std::uint64_t run(Encoder& coder, std::span<const unsigned char> input, std::span<char> out, std::uint64_t bound);
std::uint64_t run(Decoder& coder, std::span<const unsigned char> input, std::span<char> out, std::uint64_t bound);

// The whole result of the one-shot calls for input into out: its size, as
// run gives it, through a coder for settings. A short input goes through
// the coder of this thread that the last call with the same settings used
// (one encoder and one decoder per thread, kept until the thread ends): it
// is reset for it, and codes as a new coder would, without the cost of
// making one. A long one goes through a coder made for it, which takes and
// frees the larger tables that its kernel may make for it.
std::uint64_t encodeInto(std::string_view line, const EncoderSettings& settings, std::span<char> out);
std::uint64_t decodeInto(std::string_view code, const DecoderSettings& settings, std::span<char> out);

// The part of text that encode codes: up to its first line feed.
constexpr std::string_view firstLine(std::string_view text) noexcept {
    return text.substr(0, text.find('\n'));
}

}  // namespace vel::oneshot

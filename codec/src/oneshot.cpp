// The one-shot calls of the header and the library's version.
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vel/codec.hpp"

namespace vel {
namespace {

// The whole result of input through coder, in one buffer of bound bytes,
// which the contract lets take it in one call of feed and one of finish.
template <class Coder>
std::string codeAll(Coder&& coder, std::string_view input, std::uint64_t bound) {
    if (bound > std::numeric_limits<std::size_t>::max() / 2) {
        throw std::length_error("vel: the result is too large to be held in memory");
    }
    std::string result(static_cast<std::size_t>(bound), '\0');
    const std::span<char> room(result);
    const Progress fed = coder.feed(input, room);
    const Progress finished = coder.finish(room.subspan(fed.produced));
    if (!fed.done || !finished.done) {
        throw std::logic_error("vel: a coder refused input given room enough");
    }
    result.resize(fed.produced + finished.produced);
    return result;
}

}  // namespace

std::string_view version() noexcept {
    return VEL_VERSION_STRING;
}

std::string encode(std::string_view text, const EncoderSettings& settings) {
    const std::string_view line = text.substr(0, text.find('\n'));
    return codeAll(Encoder(settings), line, encodedSizeBound(line.size(), settings));
}

std::string decode(std::string_view code, const DecoderSettings& settings) {
    return codeAll(Decoder(settings), code, decodedSizeBound(code.size()));
}

}  // namespace vel

#include "feeding.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "vel/codec.hpp"

namespace reference {
namespace {

// Feeds input in pieces to coder and collects its output. With room 0 every
// call gets the rest of one buffer of bound(input size), in which nothing
// may be refused; otherwise every call gets room bytes, and what it
// produced is passed on before the next.
template <class Coder, class Bound>
std::string run(Coder& coder, std::string_view input, const std::vector<std::size_t>& pieces, std::size_t room,
                const Bound& bound) {
    std::string result;
    std::vector<char> buffer(room != 0 ? room : static_cast<std::size_t>(bound(input.size())));
    std::size_t used = 0;
    const auto callRoom = [&] { return std::span(buffer).subspan(room != 0 ? 0 : used); };
    const auto pass = [&](const vel::Progress& step) {
        if (room != 0) {
            result.append(buffer.data(), step.produced);
        } else {
            used += step.produced;
        }
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    std::size_t at = 0;
    std::size_t next = 0;
    while (at < input.size()) {
        std::size_t size = pieces.empty() ? input.size() : pieces[next++ % pieces.size()];
        size = std::min(size == 0 ? 1 : size, input.size() - at);
        std::span<const unsigned char> piece(bytes + at, size);
        for (;;) {
            const vel::Progress step = coder.feed(piece, callRoom());
            pass(step);
            piece = piece.subspan(step.taken);
            if (step.done) {
                break;
            }
            if (room == 0 || (step.taken == 0 && step.produced == 0)) {
                throw std::logic_error("input refused with room enough");
            }
        }
        at += size;
    }
    for (;;) {
        const vel::Progress step = coder.finish(callRoom());
        pass(step);
        if (step.done) {
            break;
        }
        if (room == 0 || step.produced == 0) {
            throw std::logic_error("finish stuck with room enough");
        }
    }
    if (room == 0) {
        result.assign(buffer.data(), used);
    }
    return result;
}

}  // namespace

std::string encodeInPieces(std::string_view input, std::int64_t shift, std::int64_t groupSize, std::int64_t lineSize,
                           const std::vector<std::size_t>& pieces, std::string_view kernel, std::size_t room) {
    const vel::EncoderSettings settings{shift, groupSize, lineSize, kernel};
    vel::Encoder encoder(settings);
    const std::string_view line = input.substr(0, input.find('\n'));
    return run(encoder, line, pieces, room, [&](std::uint64_t size) { return vel::encodedSizeBound(size, settings); });
}

std::string decodeInPieces(std::string_view input, std::int64_t shift, const std::vector<std::size_t>& pieces,
                           std::string_view kernel, std::size_t room) {
    vel::Decoder decoder(vel::DecoderSettings{shift, kernel});
    return run(decoder, input, pieces, room, [](std::uint64_t size) { return vel::decodedSizeBound(size); });
}

std::vector<std::string_view> kernels(bool runningHere) {
    std::vector<std::string_view> names;
    for (const std::string_view name : vel::builtKernels()) {
        if (vel::kernelRuns(name) == runningHere) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace reference

#include "programs/coding.hpp"

#include <cerrno>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>

#include "cli/stream.hpp"

namespace programs {

namespace {

template <class Coder, class Settings>
Coder make(std::string_view program, const Settings& settings) {
    try {
        return Coder(settings);
    } catch (const std::invalid_argument& refusal) {  // the only thing the constructors refuse is the kernel
        cli::writeStandardError(std::string(program) + ": " + refusal.what() + "\n");
        std::exit(2);  // NOLINT(concurrency-mt-unsafe): before any thread starts
    }
}

}  // namespace

vel::Encoder makeEncoder(std::string_view program, const vel::EncoderSettings& settings) {
    return make<vel::Encoder>(program, settings);
}

vel::Decoder makeDecoder(std::string_view program, const vel::DecoderSettings& settings) {
    return make<vel::Decoder>(program, settings);
}

bool decodeStandardInput(std::string_view program, std::int64_t shift, cli::OutputBuffer& out) {
    vel::Decoder decoder = makeDecoder(program, vel::DecoderSettings{shift, {}});
    const auto bound = [](std::uint64_t size) { return vel::decodedSizeBound(size); };
    if (const auto fileSize = cli::standardInputFileSize()) {
        // Room for the whole result at once, and a line feed; pages that
        // stay unused are never touched.
        out.reserveForResult(bound(*fileSize) + 1);
    }
    const bool read = cli::readPieces(program, [&](std::span<const unsigned char> piece) {
        return cli::feedAll(decoder, piece, out, bound) ? cli::Next::more : cli::Next::outOfMemory;
    });
    if (read && !cli::finishAll(decoder, out, bound)) {
        cli::reportFailure(program, "error reading standard input", ENOMEM);
        return false;
    }
    return read;
}

}  // namespace programs

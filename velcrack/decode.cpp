/*
 * Streams standard input through a decoder with shift 0 into the output buffer, piece by piece,
 * and finishes the decoder only when reading succeeded.
 */
#include "velcrack/decode.hpp"

#include <cerrno>
#include <span>

#include "cli/stream.hpp"
#include "vel/codec.hpp"

namespace velcrack {

bool decodeStandardInput(std::string_view program, cli::OutputBuffer& out) {
    vel::Decoder decoder(vel::DecoderSettings{0});
    const auto bound = [](std::uint64_t size) { return vel::decodedSizeBound(size); };
    // A known file size lets the buffer be reserved once for the largest possible result; other
    // input grows it as pieces arrive.
    if (const auto fileSize = cli::standardInputFileSize()) {
        out.reserveForResult(bound(*fileSize));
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

}  // namespace velcrack

#include "velcrack/decode.hpp"

#include <cerrno>
#include <memory>
#include <span>

#include "velunpack/decoder.hpp"

namespace velcrack {

bool decodeStandardInput(std::string_view program, cli::OutputBuffer& out) {
    const auto decoder = std::make_unique<velunpack::Decoder>();
    velunpack::startDecoder(*decoder, 0);
    if (const auto fileSize = cli::standardInputFileSize()) {
        static_cast<void>(out.reserveMore(static_cast<std::size_t>(*fileSize / 2 + 1)));
    }
    const bool read = cli::readPieces(program, [&](std::span<const unsigned char> piece) {
        return velunpack::feedDecoder(*decoder, piece, out) ? cli::Next::more : cli::Next::outOfMemory;
    });
    if (read && !velunpack::finishDecoder(*decoder, out)) {
        cli::reportFailure(program, "error reading standard input", ENOMEM);
        return false;
    }
    return read;
}

}  // namespace velcrack

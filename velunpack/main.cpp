// velunpack: turns code text on standard input back into capital letters,
// digits and spaces, written as one line once the input has ended.
#include <cerrno>
#include <memory>
#include <span>

#include "cli/frontend.hpp"
#include "cli/io.hpp"
#include "cli/programs.hpp"
#include "velunpack/decoder.hpp"

int main(int argc, char** argv) {
    cli::DecoderOptions options;
    const std::string name =
        cli::startUp(argc, argv, "velunpack", cli::registerDecoderOptions(options), cli::decoderText);

    const auto decoder = std::make_unique<velunpack::Decoder>();
    velunpack::startDecoder(*decoder, options.shift);
    cli::OutputBuffer out;
    if (const auto fileSize = cli::standardInputFileSize()) {
        // At most one symbol for every two bytes; pages that stay unused are
        // never touched.
        out.reserveForResult(*fileSize / 2 + 1);
    }

    const bool read = cli::readPieces(name, [&](std::span<const unsigned char> piece) {
        return velunpack::feedDecoder(*decoder, piece, out) ? cli::Next::more : cli::Next::outOfMemory;
    });
    if (!read) {
        return 1;
    }
    if (!velunpack::finishDecoder(*decoder, out)) {
        cli::reportFailure(name, "error reading standard input", ENOMEM);
        return 1;
    }
    return cli::writeResult(name, out) ? 0 : 1;
}

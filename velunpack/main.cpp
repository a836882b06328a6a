// velunpack: turns code text on standard input back into capital letters,
// digits and spaces, written as one line once the input has ended.
#include <cerrno>
#include <span>

#include "cli/frontend.hpp"
#include "cli/io.hpp"
#include "cli/programs.hpp"
#include "cli/run.hpp"
#include "cli/stream.hpp"
#include "vel/codec.hpp"

namespace {

int run(int argc, char** argv) {
    cli::DecoderOptions options;
    const std::string name =
        cli::startUp(argc, argv, "velunpack", cli::registerDecoderOptions(options), cli::decoderText);

    vel::Decoder decoder(vel::DecoderSettings{options.shift});
    const auto bound = [](std::uint64_t size) { return vel::decodedSizeBound(size); };
    cli::OutputBuffer out;
    if (const auto fileSize = cli::standardInputFileSize()) {
        // Room for the whole result at once; pages that stay unused are
        // never touched.
        out.reserveForResult(bound(*fileSize) + 1);
    }

    const bool read = cli::readPieces(name, [&](std::span<const unsigned char> piece) {
        return cli::feedAll(decoder, piece, out, bound) ? cli::Next::more : cli::Next::outOfMemory;
    });
    if (!read) {
        return 1;
    }
    if (!cli::finishAll(decoder, out, bound)) {
        cli::reportFailure(name, "error reading standard input", ENOMEM);
        return 1;
    }
    return cli::writeResult(name, out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return cli::runProgram(argc, argv, "velunpack", run);
}

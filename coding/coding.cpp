#include "coding/coding.hpp"

#include <cerrno>
#include <cstdlib>
#include <span>
#include <string>

#include "cli/environment.hpp"
#include "cli/quote.hpp"
#include "cli/stream.hpp"
#include "vel/codec.hpp"

namespace coding {

std::string kernelFromEnvironment(std::string_view program) {
    std::string name = cli::environmentVariable(kernelVariable).value_or(std::string());
    if (!name.empty() && !vel::kernelRuns(name)) {
        cli::writeStandardError(std::string(program) + ": " + kernelVariable + ": kernel " + cli::quote(name) +
                                " is not built in or does not run here\n");
        std::exit(2);  // NOLINT(concurrency-mt-unsafe): before any thread starts
    }
    return name;
}

bool decodeStandardInput(std::string_view program, std::int64_t shift, std::string_view kernel,
                         cli::OutputBuffer& out) {
    vel::Decoder decoder(vel::DecoderSettings{shift, kernel});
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

}  // namespace coding

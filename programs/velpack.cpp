// velpack: writes the first line of standard input as shifted two-digit
// codes, optionally in groups and lines.
#include <cerrno>
#include <span>

#include "cli/frontend.hpp"
#include "cli/io.hpp"
#include "cli/run.hpp"
#include "cli/stream.hpp"
#include "programs/coding.hpp"
#include "programs/options.hpp"
#include "vel/codec.hpp"

namespace {

int run(int argc, char** argv) {
    programs::EncoderOptions options;
    const std::string name =
        cli::startUp(argc, argv, "velpack", programs::registerEncoderOptions(options), programs::encoderText);

    const vel::EncoderSettings settings{options.shift, options.groupSize, options.lineSize, {}};
    vel::Encoder encoder = programs::makeEncoder(name, settings);
    const auto bound = [&](std::uint64_t size) { return vel::encodedSizeBound(size, settings); };
    cli::OutputBuffer out;
    const auto fileSize = cli::standardInputFileSize();
    std::size_t pieces = 0;

    // Only the first line counts; once its line feed is here the rest of the
    // input is neither used nor waited for.
    const bool read = cli::readLine(name, [&](std::span<const unsigned char> line) {
        if (++pieces == 2 && fileSize) {
            // The line goes on past its first piece and may fill the file:
            // room for all of it at once; pages that stay unused are never
            // touched.
            out.reserveForResult(bound(*fileSize) + 1);
        }
        return cli::feedAll(encoder, line, out, bound) ? cli::Next::more : cli::Next::outOfMemory;
    });
    if (!read) {
        return 1;
    }
    if (!cli::finishAll(encoder, out, bound)) {
        cli::reportFailure(name, "error reading standard input", ENOMEM);
        return 1;
    }
    return cli::writeResult(name, out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return cli::runProgram(argc, argv, "velpack", run);
}

// velpack: writes the first line of standard input as shifted two-digit
// codes, optionally in groups and lines.
#include <memory>
#include <span>

#include "cli/frontend.hpp"
#include "cli/io.hpp"
#include "cli/programs.hpp"
#include "velpack/encoder.hpp"

int main(int argc, char** argv) {
    cli::EncoderOptions options;
    const std::string name =
        cli::startUp(argc, argv, "velpack", cli::registerEncoderOptions(options), cli::encoderText);

    const auto encoder = std::make_unique<velpack::Encoder>();
    velpack::startEncoder(*encoder, options.shift, options.groupSize, options.lineSize);
    cli::OutputBuffer out;
    if (const auto fileSize = cli::standardInputFileSize()) {
        // Room for the whole result at once; pages that stay unused are
        // never touched.
        out.reserveForResult(velpack::layoutLength(2 * *fileSize, options.groupSize, options.lineSize) + 1);
    }

    // Only the first line counts; once its line feed is here the rest of the
    // input is neither used nor waited for.
    const bool read = cli::readLine(name, [&](std::span<const unsigned char> line) {
        return velpack::feedEncoder(*encoder, line, out) ? cli::Next::more : cli::Next::outOfMemory;
    });
    if (!read) {
        return 1;
    }
    velpack::finishEncoder(*encoder, out);
    return cli::writeResult(name, out) ? 0 : 1;
}

// velpack: writes the first line of standard input as shifted two-digit
// codes, optionally in groups and lines.
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>

#include "cli/frontend.hpp"
#include "cli/io.hpp"
#include "cli/programs.hpp"
#include "velpack/encoder.hpp"

namespace {

// Large enough that system calls cost little, small enough that a piece is
// still in the cache when it is used.
constexpr std::size_t readSize = std::size_t{1} << 17;

}  // namespace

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
        static_cast<void>(out.reserveMore(
            static_cast<std::size_t>(velpack::layoutLength(2 * *fileSize, options.groupSize, options.lineSize) + 1)));
    }

    const auto buffer = std::make_unique<unsigned char[]>(readSize);
    for (;;) {
        const std::ptrdiff_t count = cli::readStandardInput(buffer.get(), readSize);
        if (count < 0) {
            cli::reportFailure(name, "error reading standard input", errno);
            return 1;
        }
        if (count == 0) {
            break;
        }
        // Only the first line counts; once its line feed is here the rest of
        // the input is neither used nor waited for.
        const auto* lineFeed =
            static_cast<const unsigned char*>(std::memchr(buffer.get(), '\n', static_cast<std::size_t>(count)));
        const std::size_t used =
            lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - buffer.get()) : static_cast<std::size_t>(count);
        if (!velpack::feedEncoder(*encoder, std::span(buffer.get(), used), out)) {
            cli::reportFailure(name, "error reading standard input", ENOMEM);
            return 1;
        }
        if (lineFeed != nullptr) {
            break;
        }
    }
    velpack::finishEncoder(*encoder, out);

    if (!out.reserveMore(1)) {
        cli::reportFailure(name, "error writing standard output", ENOMEM);
        return 1;
    }
    *out.end() = '\n';
    out.resize(out.size() + 1);
    if (const int error = cli::writeStandardOutput(out.view())) {
        cli::reportFailure(name, "error writing standard output", error);
        return 1;
    }
    return 0;
}

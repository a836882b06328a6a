// velunpack: turns code text on standard input back into capital letters,
// digits and spaces, written as one line once the input has ended.
#include <cerrno>
#include <memory>
#include <span>

#include "cli/frontend.hpp"
#include "cli/io.hpp"
#include "cli/programs.hpp"
#include "velunpack/decoder.hpp"

namespace {

// Large enough that system calls cost little, small enough that a piece is
// still in the cache when it is used.
constexpr std::size_t readSize = std::size_t{1} << 17;

}  // namespace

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
        static_cast<void>(out.reserveMore(static_cast<std::size_t>(*fileSize / 2 + 1)));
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
        if (!velunpack::feedDecoder(*decoder, std::span(buffer.get(), static_cast<std::size_t>(count)), out)) {
            cli::reportFailure(name, "error reading standard input", ENOMEM);
            return 1;
        }
    }
    if (!velunpack::finishDecoder(*decoder, out) || !out.reserveMore(1)) {
        cli::reportFailure(name, "error reading standard input", ENOMEM);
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

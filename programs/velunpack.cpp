// velunpack: turns code text on standard input back into capital letters,
// digits and spaces, written as one line once the input has ended.
#include <string>

#include "cli/frontend.hpp"
#include "cli/io.hpp"
#include "cli/run.hpp"
#include "programs/coding.hpp"
#include "programs/options.hpp"

namespace {

int run(int argc, char** argv) {
    programs::DecoderOptions options;
    const std::string name =
        cli::startUp(argc, argv, "velunpack", programs::registerDecoderOptions(options), programs::decoderText);

    cli::OutputBuffer out;
    if (!programs::decodeStandardInput(name, options.shift, out)) {
        return 1;
    }
    return cli::writeResult(name, out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return cli::runProgram(argc, argv, "velunpack", run);
}

// velunpack: turns code text on standard input back into capital letters,
// digits and spaces, written as one line once the input has ended.
#include <string>

#include "cli/frontend.hpp"
#include "cli/io.hpp"
#include "cli/programs.hpp"
#include "cli/run.hpp"
#include "coding/coding.hpp"

namespace {

int run(int argc, char** argv) {
    cli::DecoderOptions options;
    const std::string name =
        cli::startUp(argc, argv, "velunpack", cli::registerDecoderOptions(options), cli::decoderText);
    const std::string kernel = coding::kernelFromEnvironment(name);

    cli::OutputBuffer out;
    if (!coding::decodeStandardInput(name, options.shift, kernel, out)) {
        return 1;
    }
    return cli::writeResult(name, out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return cli::runProgram(argc, argv, "velunpack", run);
}

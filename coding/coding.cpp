/*
 * Settles which kernel the codec is to use, words the refusal of one that cannot run, and streams
 * standard input through a decoder into the caller's buffer. The kernel check ends the process
 * itself on a refusal, so its caller gets back either a name that runs here or an empty one.
 * Decoding does not repeat that check: it hands the decoder the name it was given.
 */
#include "coding/coding.hpp"

#include <cerrno>
#include <cstdlib>
#include <span>
#include <string>

#include "cli/environment.hpp"
#include "cli/quote.hpp"
#include "cli/stream.hpp"
#include "vel/codec.hpp"
#include "vel/kernel_availability.hpp"

namespace coding {

namespace {

// "A", "A and B", "A, B and C".
std::string listed(std::span<const std::string_view> names, std::string_view lastSeparator) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // With three names and " and ", i = 1 adds ", " and i = 2 adds " and "; a lone name
            // gets no separator.
            list += i + 1 == names.size() ? lastSeparator : ", ";
        }
        list += names[i];
    }
    return list;
}

}  // namespace

std::string kernelRefusal(std::string_view name, bool built, std::span<const std::string_view> lacks,
                          std::span<const std::string_view> running) {
    std::string why = "kernel " + cli::quote(name);
    if (!built) {
        why += " is not built into this program";
    } else {
        why += " is built in but does not run on this processor";
        if (!lacks.empty()) {
            why += ": it needs " + listed(lacks, " and ");
        }
    }
    return why + "; kernels that run here: " + listed(running, ", ");
}

std::string kernelFromEnvironment(std::string_view program) {
    std::string name = cli::environmentVariable(kernelVariable).value_or(std::string());
    if (name.empty()) {
        // Unset and empty both return here, ahead of the availability check, so neither can be
        // refused.
        return name;
    }
    const vel::internal::KernelAvailability here = vel::internal::kernelAvailability(name);
    if (!here.runs) {
        cli::writeStandardError(std::string(program) + ": " + kernelVariable + ": " +
                                kernelRefusal(name, here.built, here.lacks, here.running) + "\n");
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
    // The decoder is finished only after a complete read. A failed finish is reported as ENOMEM; a
    // failed read skips this block and returns false below, with no second message from here.
    if (read && !cli::finishAll(decoder, out, bound)) {
        cli::reportFailure(program, "error reading standard input", ENOMEM);
        return false;
    }
    return read;
}

}  // namespace coding

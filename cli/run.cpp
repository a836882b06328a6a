#include "cli/run.hpp"

#include <cerrno>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "cli/frontend.hpp"
#include "cli/io.hpp"

namespace cli {
namespace {

// Reports a failure that ended the work early, under the program's name as
// far as memory allows.
void reportEnd(int argc, const char* const* argv, std::string_view fallbackName, std::string_view what,
               int error) noexcept {
    try {
        reportFailure(programName(argc, argv, fallbackName), what, error);
    } catch (...) {
        reportFailure(fallbackName, what, error);
    }
}

void reportInternalError(int argc, const char* const* argv, std::string_view fallbackName,
                         std::string_view reason) noexcept {
    try {
        std::string line = programName(argc, argv, fallbackName);
        line += ": internal error: ";
        line += reason;
        line += '\n';
        writeStandardError(line);
    } catch (...) {
        writeStandardError(fallbackName);
        writeStandardError(": internal error\n");
    }
}

}  // namespace

int runProgram(int argc, char** argv, std::string_view fallbackName, ProgramWork work) noexcept {
    try {
        if (const int status = work(argc, argv); status != 0) {
            return status;
        }
    } catch (const std::bad_alloc&) {
        reportEnd(argc, argv, fallbackName, "error reading standard input", ENOMEM);
        return 1;
    } catch (const std::length_error&) {
        reportEnd(argc, argv, fallbackName, "error reading standard input", ENOMEM);
        return 1;
    } catch (const std::exception& failure) {
        reportInternalError(argc, argv, fallbackName, failure.what());
        return 1;
    } catch (...) {
        reportInternalError(argc, argv, fallbackName, "unknown exception");
        return 1;
    }
    if (const int error = closeStandardOutput(); error != 0) {
        reportEnd(argc, argv, fallbackName, "error writing standard output", error);
        return 1;
    }
    return 0;
}

}  // namespace cli

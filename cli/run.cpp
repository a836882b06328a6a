#include "cli/run.hpp"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "cli/frontend.hpp"
#include "cli/io.hpp"

namespace cli {
namespace {

// Memory kept back for throwing std::bad_alloc. The C++ run-time needs some
// for every exception it throws; its own emergency store is made before
// main and may have found none, and without either the process would end
// by a signal. Allocation failures go through outOfMemory below, which
// hands this back first.
constexpr std::size_t reserveSize = std::size_t{8} << 10;
void* reserve = nullptr;

void outOfMemory() {
    std::free(reserve);
    reserve = nullptr;
    throw std::bad_alloc();
}

// The program's name for a report made with no memory to spare: argv[0] as
// startUp takes it, or fallbackName when the command line has none.
std::string_view nameOf(int argc, const char* const* argv, std::string_view fallbackName) noexcept {
    return argc > 0 && argv != nullptr && argv[0] != nullptr && argv[0][0] != '\0' ? std::string_view(argv[0])
                                                                                   : fallbackName;
}

void reportOutOfMemory(int argc, const char* const* argv, std::string_view fallbackName) noexcept {
    reportFailure(nameOf(argc, argv, fallbackName), "error reading standard input", ENOMEM);
}

void reportInternalError(int argc, const char* const* argv, std::string_view fallbackName,
                         std::string_view reason) noexcept {
    writeStandardError(nameOf(argc, argv, fallbackName));
    writeStandardError(": internal error: ");
    writeStandardError(reason);
    writeStandardError("\n");
}

}  // namespace

int runProgram(int argc, char** argv, std::string_view fallbackName, ProgramWork work) noexcept {
    reserve = std::malloc(reserveSize);
    if (reserve == nullptr) {
        reportOutOfMemory(argc, argv, fallbackName);
        return 1;
    }
    // cppcheck-suppress throwInNoexceptFunction ; installed, not called: it throws from operator new, inside the try
    std::set_new_handler(outOfMemory);
    try {
        if (const int status = work(argc, argv); status != 0) {
            return status;
        }
    } catch (const std::bad_alloc&) {
        reportOutOfMemory(argc, argv, fallbackName);
        return 1;
    } catch (const std::length_error&) {  // a size beyond any memory
        reportOutOfMemory(argc, argv, fallbackName);
        return 1;
    } catch (const std::exception& failure) {
        reportInternalError(argc, argv, fallbackName, failure.what());
        return 1;
    } catch (...) {
        reportInternalError(argc, argv, fallbackName, "unknown exception");
        return 1;
    }
    if (const int error = closeStandardOutput(); error != 0) {
        std::string name;
        try {
            name = programName(argc, argv, fallbackName);
        } catch (...) {
            name.clear();
        }
        reportFailure(name.empty() ? fallbackName : std::string_view(name), "error writing standard output", error);
        return 1;
    }
    return 0;
}

}  // namespace cli

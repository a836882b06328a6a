/*
 * Takes a program from its raw command line to the point where it may read input, or ends the
 * process. startUp settles the name first, because the usage screen shows it, then parses the
 * options, and looks at standard input last. That order lets a help request or an option error be
 * answered even when standard input is a terminal.
 */
#include "cli/frontend.hpp"

#include <cstdlib>
#include <span>

#include "cli/io.hpp"
#include "platform.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace cli {
std::string programName(int argc, const char* const* argv, std::string_view fallback) {
    if (argc > 0 && argv != nullptr && argv[0] != nullptr && argv[0][0] != '\0') {
        return argv[0];
    }
    std::string path = platform::runningProgramPath();
    return path.empty() ? std::string(fallback) : path;
}

InputType standardInputType() noexcept {
#ifdef _WIN32
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // GetStdHandle gives INVALID_HANDLE_VALUE on failure and null when the process has no such
    // handle.
    if (input == INVALID_HANDLE_VALUE || input == nullptr) {
        return InputType::unknown;
    }
    const DWORD type = GetFileType(input);
    if (type == FILE_TYPE_CHAR) {
        return InputType::characterDevice;
    }
    // GetFileType returns FILE_TYPE_UNKNOWN both for a failure and for a truly unknown type; only
    // the last error tells them apart, so no other system call may come between the two.
    return type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR ? InputType::unknown : InputType::other;
#else
    struct stat status {};
    if (fstat(0, &status) != 0) {
        return InputType::unknown;
    }
    return S_ISCHR(status.st_mode) ? InputType::characterDevice : InputType::other;
#endif
}

std::string startUp(int argc, const char* const* argv, std::string_view fallbackName, const OptionSet& options,
                    const ProgramText& text) {
    useBinaryStandardStreams();
    std::string name = programName(argc, argv, fallbackName);
    const auto printUsage = [&] { writeStandardError(usageText(name, options, text)); };

    // Leaves out argv[0]: argc 3 gives two arguments. With argc 0 the subtraction would wrap to a
    // huge size, hence the test and the empty span.
    const std::span<const char* const> arguments =
        argc > 1 && argv != nullptr ? std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1))
                                    : std::span<const char* const>();
    const ParseResult parsed = parseArguments(options, arguments);
    switch (parsed.outcome) {
        case ParseOutcome::help:
            printUsage();
            std::exit(0);
        case ParseOutcome::error:
            writeStandardError(parsed.message + "\n");
            printUsage();
            std::exit(2);
        case ParseOutcome::proceed:
            break;
    }

    // A terminal, the null device or any other character device is refused.
    // When the type cannot be told (standard input closed), the program goes
    // on and its first read reports the failure.
    if (standardInputType() == InputType::characterDevice) {
        printUsage();
        std::exit(1);
    }
    return name;
}

}  // namespace cli

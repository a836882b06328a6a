// Runs a built program as a child process with a chosen standard input and
// standard output, and collects what it writes and how it ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace process {

enum class Input {
    pipe,        // the text, then end of input
    file,        // a regular file holding the text
    nullDevice,  // /dev/null
    terminal,    // the slave side of a pseudo-terminal
    directory,   // a directory: every read fails
    closed,      // no standard input at all
    openPipe,    // the text, and the pipe stays open until the child ends
    filledPipe,  // the text already in the pipe when the child starts (at most
                 // its capacity, 64 KiB), then end of input
};

enum class Output {
    pipe,         // collected
    full,         // /dev/full: every write fails
    closedEarly,  // a pipe whose reading end is already closed
    goneMidway,   // a pipe whose reader goes away after the first bytes
};

struct Run {
    std::vector<std::string> arguments;  // without the program name
    std::string input;
    Input inputKind = Input::pipe;
    Output outputKind = Output::pipe;
    bool ignoreSigpipe = false;                    // start the child with SIGPIPE ignored
    bool nonBlocking = false;                      // the child's input and output pipes in non-blocking mode
    std::size_t addressSpaceLimit = 0;             // bytes of address space for the child (RLIMIT_AS); 0: no limit
    std::optional<std::vector<std::string>> argv;  // the whole argument vector, replacing name and arguments
    bool failingCloseOfOutput = false;             // the child's close(1) fails with EIO (Linux, seccomp)
    // Environment variables (name, value) set for the child, over those of
    // this process.
    std::vector<std::pair<std::string, std::string>> environment;
};

struct Result {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or -1 when ended by a signal
    int signal = 0;   // the signal that ended it
};

Result run(const std::string& program, const Run& how);

// Why Run::failingCloseOfOutput cannot be had here, or nullptr.
const char* whyCloseOfOutputCannotFail();

// A pipe whose ends are closed in a child that starts another program.
// Throws std::runtime_error when the system has none to give.
struct Pipe {
    int read = -1;
    int write = -1;
};
Pipe makePipe();

// Shorthand: the program with arguments and piped input.
Result run(const std::string& program, std::vector<std::string> arguments, std::string input = {});

}  // namespace process

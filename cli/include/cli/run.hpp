// The frame of every program's main: the program's work runs inside it, and
// it ends the program the same way for all of them.
#pragma once

#include <string_view>

namespace cli {

// The work of a program, given main's arguments; returns the exit status,
// having reported any failure itself.
using ProgramWork = int (*)(int argc, char** argv);

// Runs work and returns the status for main to return. When work succeeds
// (status 0), standard output is closed and the close checked: some file
// systems report a failed write only there ("error writing standard
// output", status 1). No exception leaves: running out of memory anywhere
// (std::bad_alloc, or std::length_error for a size beyond any memory) is
// reported as "error reading standard input: Cannot allocate memory",
// anything else as an internal error, each with status 1, with nothing on
// standard output unless the work had begun to write it. Memory is kept
// back, and handed back by a new-handler installed here, so that
// std::bad_alloc can be thrown however little is left. A report about
// memory names the program by argv[0], or by fallbackName when the command
// line has none (startUp would look up the program's path, which takes
// memory); one about the close names it as startUp does.
int runProgram(int argc, char** argv, std::string_view fallbackName, ProgramWork work) noexcept;

}  // namespace cli

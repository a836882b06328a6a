// The start-up shared by both programs: program name, option parsing with
// the usage screen as its hook, and the refusal of a character device on
// standard input.
#pragma once

#include <string>
#include <string_view>

#include "cli/options.hpp"
#include "cli/usage.hpp"

namespace cli {

// argv[0] unchanged; when the command line is empty (argc 0, or an empty
// first word) the path of the running program, or fallback when even that is
// unknown. Never reads past argv.
std::string programName(int argc, const char* const* argv, std::string_view fallback);

enum class InputType { characterDevice, other, unknown };

// The file type of standard input as far as it matters here.
InputType standardInputType() noexcept;

// Runs the start-up. Returns the program name when the program is to go on;
// otherwise ends the process: help request 0, option error 2, character
// device on standard input 1, each with the usage screen on standard error.
std::string startUp(int argc, const char* const* argv, std::string_view fallbackName, const OptionSet& options,
                    const ProgramText& text);

}  // namespace cli

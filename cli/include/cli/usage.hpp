// The usage screen of both programs.
#pragma once

#include <string>
#include <string_view>

#include "cli/options.hpp"

namespace cli {

// The three lines in which the programs' usage screens differ. Every "%s"
// stands for the program name; each text ends with its line feed.
struct ProgramText {
    std::string_view description;
    std::string_view firstExample;
    std::string_view secondExample;
};

// The whole usage screen for a program name.
std::string usageText(std::string_view programName, const OptionSet& options, const ProgramText& text);

}  // namespace cli

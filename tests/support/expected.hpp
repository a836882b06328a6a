// What the programs must print, kept once in tests/expected/.
#pragma once

#include <string>
#include <string_view>

namespace expected {

// The usage screen of program (velpack, velunpack or velcrack) when its
// name, as the command line gives it, is name.
std::string usage(std::string_view program, std::string_view name);

}  // namespace expected

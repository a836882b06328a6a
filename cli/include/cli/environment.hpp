// The environment of the process, as the programs read it.
#pragma once

#include <optional>
#include <string>

namespace cli {

// The value of the environment variable name, or nothing when it is not set.
std::optional<std::string> environmentVariable(const char* name);

}  // namespace cli

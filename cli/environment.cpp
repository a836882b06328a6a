#include "cli/environment.hpp"

#include <cstdlib>

namespace cli {

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read before any thread starts
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace cli

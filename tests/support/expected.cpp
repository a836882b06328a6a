/*
 * Finds a program's usage screen in a table compiled in from generated text and fills the caller's
 * name into it.
 */
#include "expected.hpp"

#include <stdexcept>
#include <string>
#include <utility>

namespace expected {

namespace {

// Made by tests/support/CMakeLists.txt from tests/expected/PROGRAM.usage.
constexpr std::pair<std::string_view, std::string_view> screens[] = {
#include "expected_screens.inc"
};

}  // namespace

std::string usage(std::string_view program, std::string_view name) {
    for (const auto& [which, screen] : screens) {
        if (which == program) {
            std::string text;
            std::string_view rest = screen;
            // The search goes on behind each placeholder in the screen, not in the text built so
            // far, so a name that itself holds %s is inserted as it stands.
            for (std::size_t at = rest.find("%s"); at != std::string_view::npos; at = rest.find("%s")) {
                text.append(rest.substr(0, at)).append(name);
                rest.remove_prefix(at + 2);
            }
            return text.append(rest);
        }
    }
    throw std::invalid_argument("no expected usage screen for " + std::string(program));
}

}  // namespace expected

// The option registry and the command-line parser of both programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// An option: -name VALUE, -name=VALUE, --name VALUE or --name=VALUE. The
// name is compared byte for byte. An integer option (value) takes a signed
// 64-bit integer; a string option (text instead) takes one of its choices,
// compared byte for byte.
struct Option {
    std::string_view name;
    std::string_view help;
    std::int64_t* value = nullptr;
    std::int64_t defaultValue = 0;
    std::string* text = nullptr;
    std::span<const std::string_view> choices{};
    std::string_view defaultText{};  // listed as the default when not empty
};

// The options of a program in registration order.
using OptionSet = std::vector<Option>;

enum class ParseOutcome { proceed, help, error };

struct ParseResult {
    ParseOutcome outcome = ParseOutcome::proceed;
    std::string message;       // the error line, without its line feed
    std::size_t leftOver = 0;  // index of the first argument not parsed
};

// Parses the arguments that follow the program name, storing each value
// through its option's pointer. Stops at the first plain word, a lone "-",
// an empty argument, after "--", at a help request or at the first error.
ParseResult parseArguments(const OptionSet& options, std::span<const char* const> arguments);

// The option listing of the usage screen: the options in ascending byte order
// of their names, each as "  -name int" (or "  -name string") and
// "    \thelp" lines.
std::string optionListing(const OptionSet& options);

}  // namespace cli

/*
 * Turns a program's arguments into values stored through the pointers of its registered options,
 * and lists those options for the usage screen. The parser splits each argument into a name and a
 * value, looks the name up and checks the value before storing it. Nothing is rolled back: when a
 * later argument fails, the values stored before it stay. Both functions only read the option set
 * and keep no state between calls.
 */
#include "cli/options.hpp"

#include <algorithm>

#include "cli/integer.hpp"
#include "cli/quote.hpp"

namespace cli {
namespace {

// A linear search, so the option registered first wins when two share a name. The pointer refers
// into options and holds only while that vector is unchanged.
const Option* findOption(const OptionSet& options, std::string_view name) {
    const auto found = std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.name == name; });
    return found == options.end() ? nullptr : &*found;
}

ParseResult failure(std::string message) {
    return {ParseOutcome::error, std::move(message), 0};
}

}  // namespace

ParseResult parseArguments(const OptionSet& options, std::span<const char* const> arguments) {
    std::size_t next = 0;
    while (next < arguments.size()) {
        const std::string_view argument = arguments[next];
        if (argument.size() < 2 || argument.front() != '-') {
            break;
        }
        if (argument == "--") {
            ++next;
            break;
        }
        // The body cannot be empty here, which front() below relies on: arguments shorter than two
        // bytes and "--" itself were dealt with above.
        std::string_view body = argument.substr(argument[1] == '-' ? 2 : 1);
        if (body.front() == '-' || body.front() == '=') {
            return failure("bad flag syntax: " + std::string(argument));
        }
        ++next;

        std::string_view name = body;
        std::string_view value;
        bool hasValue = false;
        // Only the first "=" splits: "-a=b=c" gives the name "a" and the value "b=c". "-a=" has an
        // empty value and does not take the next argument.
        if (const auto equals = body.find('='); equals != std::string_view::npos) {
            name = body.substr(0, equals);
            value = body.substr(equals + 1);
            hasValue = true;
        }

        const Option* option = findOption(options, name);
        if (option == nullptr) {
            // Reached only after the lookup failed, so a program that registers h or help gets its
            // own option instead.
            if (name == "h" || name == "help") {
                return {ParseOutcome::help, {}, next};
            }
            return failure("flag provided but not defined: -" + std::string(name));
        }
        if (!hasValue) {
            if (next == arguments.size()) {
                return failure("flag needs an argument: -" + std::string(name));
            }
            // The next argument is taken whatever it looks like, so "-n -5" gives -5 and "-n --"
            // gives the value "--".
            value = arguments[next++];
        }
        if (option->text != nullptr) {
            if (std::find(option->choices.begin(), option->choices.end(), value) == option->choices.end()) {
                std::string codes;
                for (const std::string_view choice : option->choices) {
                    codes += codes.empty() ? "" : ", ";
                    codes += choice;
                }
                return failure("invalid value " + quote(value) + " for flag -" + std::string(name) + ": not one of " +
                               codes);
            }
            *option->text = value;
            continue;
        }
        // An option without text must have its value pointer set, as it is stored through
        // unchecked below.
        const IntegerResult parsed = parseInteger(value);
        if (parsed.error != IntegerError::none) {
            return failure("invalid value " + quote(value) + " for flag -" + std::string(name) + ": " +
                           std::string(reasonText(parsed.error)));
        }
        *option->value = parsed.value;
    }
    return {ParseOutcome::proceed, {}, next};
}

std::string optionListing(const OptionSet& options) {
    std::vector<const Option*> sorted;
    sorted.reserve(options.size());
    for (const Option& option : options) {
        sorted.push_back(&option);
    }
    std::sort(sorted.begin(), sorted.end(), [](const Option* a, const Option* b) { return a->name < b->name; });

    std::string listing;
    for (const Option* option : sorted) {
        listing += "  -";
        listing += option->name;
        listing += option->text != nullptr ? " string\n    \t" : " int\n    \t";
        // Each line feed within the help is followed by the indent, which keeps further lines
        // aligned with the first.
        for (const char c : option->help) {
            listing += c;
            if (c == '\n') {
                listing += "    \t";
            }
        }
        // A default text takes precedence over a number, and a default of 0 is not shown.
        if (!option->defaultText.empty()) {
            listing += " (default \"" + std::string(option->defaultText) + "\")";
        } else if (option->defaultValue != 0) {
            listing += " (default " + std::to_string(option->defaultValue) + ")";
        }
        listing += '\n';
    }
    return listing;
}

}  // namespace cli

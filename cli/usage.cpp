#include "cli/usage.hpp"

namespace cli {
namespace {

// Appends text with every "%s" replaced by name. The name is inserted as it
// is, so a "%" in it stays literal.
void appendWithName(std::string& out, std::string_view text, std::string_view name) {
    for (std::size_t at = text.find("%s"); at != std::string_view::npos; at = text.find("%s")) {
        out.append(text.substr(0, at));
        out.append(name);
        text.remove_prefix(at + 2);
    }
    out.append(text);
}

}  // namespace

std::string usageText(std::string_view programName, const OptionSet& options, const ProgramText& text) {
    std::string out;
    appendWithName(out, "Usage: %s [options] <<< \"String\"\n", programName);
    appendWithName(out, "       %s [options] < file.txt\n", programName);
    appendWithName(out, "       echo \"string\" | %s [options]\n", programName);
    out += "\nDescription:\n";
    appendWithName(out, text.description, programName);
    out += "\nOptions:\n";
    out += optionListing(options);
    out += "\nExamples:\n";
    appendWithName(out, text.firstExample, programName);
    appendWithName(out, text.secondExample, programName);
    return out;
}

}  // namespace cli

// The option parser on whole argument vectors (the input cut at NUL bytes,
// the first word being the program name), for both programs' option sets.
// The outcome, message, values and left-over index are compared with a
// direct model of the parsing rules whose integer conversion rests on
// std::from_chars; quoted values must read back to the original bytes; and
// the usage screen is built for the name. Help requests and option errors
// are outcomes here, so nothing ends the process.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "choices.hpp"
#include "cli/integer.hpp"
#include "cli/options.hpp"
#include "cli/printable.hpp"
#include "cli/quote.hpp"
#include "cli/usage.hpp"
#include "programs/options.hpp"

namespace {

// The outcome of modelInteger. The reason is compared with cli::reasonText and becomes the end of
// an expected message, so its wording must match the parser's exactly.
struct ModelInteger {
    std::int64_t value = 0;
    const char* reason = nullptr;  // nullptr when the value is good
};

// The value of a digit in bases up to 36, in either case. The 99 for other characters is above any
// base, so one comparison with the base rejects them along with digits that are too large, such as
// 'g' (16) in base 16.
unsigned digitValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return 99;
}

// Strips the sign, settles the base, converts the digits without their "_", and only then checks
// what is left. The order of the checks decides which of the two reasons is given when a value is
// wrong in more than one way.
ModelInteger modelInteger(std::string_view v) {
    const ModelInteger parseError{0, "parse error"};
    const ModelInteger rangeError{0, "value out of range"};
    if (v.empty()) {
        return parseError;
    }
    bool negative = false;
    if (v[0] == '+' || v[0] == '-') {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    if (v.empty()) {
        return parseError;
    }
    int base = 10;
    bool prefixed = false;
    // A prefix counts only with something after it: "0x" alone falls to the octal branch, where
    // the x is a bad character. A plain leading zero means octal, so "017" is 15 and "08" is a
    // parse error.
    if (v[0] == '0' && v.size() >= 3 && std::string_view("bBoOxX").find(v[1]) != std::string_view::npos) {
        base = v[1] == 'b' || v[1] == 'B' ? 2 : v[1] == 'o' || v[1] == 'O' ? 8 : 16;
        prefixed = true;
        v.remove_prefix(2);
    } else if (v[0] == '0') {
        base = 8;
    }
    // The digits before the first bad character decide an overflow, which
    // is reported first; then the bad character; then the "_" placement.
    std::size_t bad = 0;
    while (bad < v.size() && (v[bad] == '_' || digitValue(v[bad]) < static_cast<unsigned>(base))) {
        ++bad;
    }
    std::string clean;
    for (std::size_t i = 0; i < bad; ++i) {
        if (v[i] != '_') {
            clean += v[i];
        }
    }
    std::uint64_t magnitude = 0;
    // With no digits std::from_chars would report an error of its own. Such values are refused
    // further down instead: "x" by its bad character, "_" by its placement.
    if (!clean.empty()) {
        const auto [end, error] = std::from_chars(clean.data(), clean.data() + clean.size(), magnitude, base);
        // Only an overflow of 64 unsigned bits is caught this early. "99999999999999999999z" is
        // therefore out of range, while "9223372036854775808z" still fits here and is a parse
        // error for its z.
        if (error == std::errc::result_out_of_range) {
            return rangeError;
        }
        if (error != std::errc() || end != clean.data() + clean.size()) {
            return parseError;
        }
    }
    if (bad < v.size()) {
        return parseError;
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '_') {
            // A "_" must stand between two digits or directly between a prefix and a digit:
            // "1_000" and "0x_1F" pass, "_1", "1__0" and "1_" do not.
            const bool before = i == 0 ? prefixed : v[i - 1] != '_';
            const bool after = i + 1 < v.size() && v[i + 1] != '_';
            if (!before || !after) {
                return parseError;
            }
        }
    }
    // The magnitude of the smallest 64-bit value, 2^63, which only a negative number may reach.
    const std::uint64_t limit = std::uint64_t{1} << 63U;
    if (magnitude > (negative ? limit : limit - 1)) {
        return rangeError;
    }
    if (negative) {
        // The smallest value is returned by name, because its magnitude has no positive
        // std::int64_t counterpart to negate.
        return {magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude),
                nullptr};
    }
    return {static_cast<std::int64_t>(magnitude), nullptr};
}

// Stands for one option of the set under test. checkProgram compares the two by index, so the
// models must keep the set's order.
struct ModelOption {
    std::string name;
    std::int64_t value = 0;
};

// leftOver is the index of the first argument not taken as an option or its value. It stays 0 on
// an error, where checkProgram does not compare it.
struct ModelResult {
    cli::ParseOutcome outcome = cli::ParseOutcome::proceed;
    std::string message;
    std::size_t leftOver = 0;
};

// Walks the arguments once, from the left, and stores each good value in options as it goes.
// Values stored before an error or a help request stay, and a repeated option keeps its last
// value; checkProgram expects the same of the parser.
ModelResult modelParse(std::vector<ModelOption>& options, const std::vector<std::string>& arguments) {
    std::size_t i = 0;
    const auto error = [&](std::string message) {
        return ModelResult{cli::ParseOutcome::error, std::move(message), 0};
    };
    while (i < arguments.size()) {
        const std::string& a = arguments[i];
        // An empty word, a lone "-" or a word without a dash ends the options and is itself left
        // over.
        if (a.size() < 2 || a[0] != '-') {
            break;
        }
        // Unlike the words above, "--" is consumed, so the left-over index points past it.
        if (a == "--") {
            ++i;
            break;
        }
        // One dash or two mean the same. The word has at least two characters and is not "--", so
        // n is never empty and n[0] can be read; "---s" leaves "-s" and is refused.
        const std::string n = a.substr(a.compare(0, 2, "--") == 0 ? 2 : 1);
        if (n[0] == '-' || n[0] == '=') {
            return error("bad flag syntax: " + a);
        }
        // Moves past the option before anything returns, so that the index given with a help
        // request lies after it, and a separate value is found at i.
        ++i;
        const std::size_t equals = n.find('=');
        const std::string name = n.substr(0, equals);
        std::optional<std::string> value;
        if (equals != std::string::npos) {
            // "-s=" has a value, the empty one, so it ends as a parse error and does not take the
            // next word.
            value = n.substr(equals + 1);
        }
        ModelOption* option = nullptr;
        for (ModelOption& candidate : options) {
            if (candidate.name == name) {
                option = &candidate;
            }
        }
        if (option == nullptr) {
            // Looked at only after the set's own names, so an option called h or help would take
            // precedence. A value attached with "=" is ignored here.
            if (name == "h" || name == "help") {
                return {cli::ParseOutcome::help, "", i};
            }
            return error("flag provided but not defined: -" + name);
        }
        if (!value) {
            if (i == arguments.size()) {
                return error("flag needs an argument: -" + name);
            }
            // The next word is the value whatever it looks like: "-s -5" gives -5, and "-s -g" is
            // an invalid value "-g", not a missing argument.
            value = arguments[i++];
        }
        const ModelInteger parsed = modelInteger(*value);
        if (parsed.reason != nullptr) {
            return error("invalid value " + cli::quote(*value) + " for flag -" + name + ": " + parsed.reason);
        }
        option->value = parsed.value;
    }
    return {cli::ParseOutcome::proceed, "", i};
}

// Appends c in one to four bytes; U+00A0 becomes C2 A0. It checks nothing, so the caller must have
// ruled out surrogates and values above U+10FFFF, as unquote does.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6U));
        out += static_cast<char>(0x80 | (c & 0x3FU));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12U));
        out += static_cast<char>(0x80 | ((c >> 6U) & 0x3FU));
        out += static_cast<char>(0x80 | (c & 0x3FU));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18U));
        out += static_cast<char>(0x80 | ((c >> 12U) & 0x3FU));
        out += static_cast<char>(0x80 | ((c >> 6U) & 0x3FU));
        out += static_cast<char>(0x80 | (c & 0x3FU));
    }
}

// Reads a quoted value back, checking on the way that it shows nothing raw
// that should have been escaped and escapes nothing printable. nullopt when
// the quoted form is malformed.
std::optional<std::string> unquote(std::string_view q) {
    // The size is tested as well because a single quotation mark would pass as both the first and
    // the last.
    if (q.size() < 2 || q.front() != '"' || q.back() != '"') {
        return std::nullopt;
    }
    q = q.substr(1, q.size() - 2);
    std::string out;
    while (!q.empty()) {
        // A quotation mark inside the value must be escaped.
        if (q[0] == '"') {
            return std::nullopt;
        }
        if (q[0] != '\\') {
            char32_t c = 0;
            const std::size_t length = cli::decodeUtf8(q, c);
            if (length == 0 || !cli::isPrintable(c)) {
                return std::nullopt;  // shown raw but not printable
            }
            out.append(q.substr(0, length));
            q.remove_prefix(length);
            continue;
        }
        // A backslash with nothing after it, as when the closing quotation mark was really an
        // escaped one.
        if (q.size() < 2) {
            return std::nullopt;
        }
        const char e = q[1];
        q.remove_prefix(2);
        // The two strings run in parallel: the letter at one index of simple stands for the byte
        // at the same index of meaning, so n at index 5 gives the line feed. They must be changed
        // together.
        const std::string_view simple = "\"\\abfnrtv";
        const std::string_view meaning = "\"\\\a\b\f\n\r\t\v";
        if (const auto at = simple.find(e); at != std::string_view::npos) {
            out += meaning[at];
            continue;
        }
        const std::size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : e == 'U' ? 8 : 0;
        if (digits == 0 || q.size() < digits) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            const char h = q[i];
            if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f'))) {
                return std::nullopt;  // lower-case hexadecimal only
            }
            // Eight digits of four bits fill the 32 bits exactly, so this cannot overflow.
            value = value * 16 + digitValue(h);
        }
        q.remove_prefix(digits);
        // \x gives a raw byte, not a character, so it is appended without UTF-8 encoding. Whether
        // the escape was called for is left to checkProgram, which quotes the result again.
        if (e == 'x') {
            out += static_cast<char>(value);
            continue;
        }
        // \u and \U only for characters that are valid and not printable,
        // and \U only above U+FFFF.
        const bool valid = value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        // Values below 0x80 are refused too: ASCII has to appear raw, as a letter escape or as \x.
        if (!valid || cli::isPrintable(value) || value < 0x80 || (e == 'U') != (value > 0xFFFF)) {
            return std::nullopt;
        }
        appendUtf8(out, value);
    }
    return out;
}

// The brackets keep word boundaries and empty words visible in a report: "-s" followed by an empty
// word shows as [-s][].
std::string show(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        out += "[" + fuzz::escaped(word) + "]";
    }
    return out;
}

// Runs the parser and the model on the same arguments and compares what they give, then checks the
// quoting in the message and the usage screen. A difference ends in fuzz::fail, which does not
// return.
void checkProgram(const std::string& name, const std::vector<std::string>& arguments, bool encoder) {
    // Both live as long as the set, whose values are read through pointers after the parse; only
    // one of them is registered in a call.
    programs::EncoderOptions encoderValues;
    programs::DecoderOptions decoderValues;
    const cli::OptionSet options =
        encoder ? programs::registerEncoderOptions(encoderValues) : programs::registerDecoderOptions(decoderValues);
    std::vector<ModelOption> model;
    model.reserve(options.size());
    for (const cli::Option& option : options) {
        // The models start at 0, so an option that is not given must also read 0 in the set.
        model.push_back({std::string(option.name), 0});
    }

    std::vector<const char*> argv;
    argv.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        // The pointers refer to the strings in arguments, which outlive argv. The words were cut
        // at NUL bytes, so none is shortened by passing it as a C string.
        argv.push_back(argument.c_str());
    }
    const cli::ParseResult result = cli::parseArguments(options, argv);
    const ModelResult expected = modelParse(model, arguments);
    const std::string where = (encoder ? " (velpack) " : " (velunpack) ") + show(arguments);
    if (result.outcome != expected.outcome || result.message != expected.message) {
        fuzz::fail("outcome or message \"" + fuzz::escaped(result.message) + "\" differs from \"" +
                       fuzz::escaped(expected.message) + "\"" + where,
                   "");
    }
    if (result.outcome != cli::ParseOutcome::error && result.leftOver != expected.leftOver) {
        fuzz::fail(
            "left-over index " + std::to_string(result.leftOver) + " != " + std::to_string(expected.leftOver) + where,
            "");
    }
    // Compared after errors and help requests as well, to cover the values stored before the parse
    // stopped.
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (*options[i].value != model[i].value) {
            fuzz::fail("value of -" + model[i].name + " " + std::to_string(*options[i].value) +
                           " != " + std::to_string(model[i].value) + where,
                       "");
        }
    }
    // A quoted value reads back to its bytes.
    constexpr std::string_view invalid = "invalid value ";
    if (result.message.compare(0, invalid.size(), invalid) == 0) {
        // Searched from the end because the quoted value may contain the same words: for the value
        // "1 for flag -s" the first match would cut it in the middle.
        const std::size_t end = result.message.rfind(" for flag -");
        const std::string quoted = result.message.substr(invalid.size(), end - invalid.size());
        const std::optional<std::string> value = unquote(quoted);
        // Reading back is not enough, since several spellings may give the same bytes; quoting
        // again must yield the identical text.
        if (!value || cli::quote(*value) != quoted) {
            fuzz::fail("quoted value does not read back: " + fuzz::escaped(quoted) + where, "");
        }
    }
    // The usage screen names the program in its first and last lines.
    const std::string usage = cli::usageText(name, options, encoder ? programs::encoderText : programs::decoderText);
    const std::string firstLine = "Usage: " + name + " [options] <<< \"String\"\n";
    const std::string lastLine =
        encoder ? "  " + name + " -s 16 -g 5 -l 4 < file.txt | veltrane -r\n" : "  " + name + " -s 16 < file.txt\n";
    // The size is checked before the subtraction below, which would wrap around on a screen
    // shorter than its expected last line.
    if (usage.compare(0, firstLine.size(), firstLine) != 0 || usage.size() < lastLine.size() ||
        usage.compare(usage.size() - lastLine.size(), lastLine.size(), lastLine) != 0) {
        fuzz::fail("usage screen does not begin and end with the program name" + where, "");
    }
}

}  // namespace

// Cuts the input into words, runs them through both option sets, and then tries each word as an
// integer, the program name included.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    std::vector<std::string> words;
    std::size_t start = 0;
    // The bound is inclusive so that an empty input still gives one empty word, which
    // words.front() needs, and a NUL at the end gives a last empty word. Without a further NUL,
    // end is the input's size and start then passes it, which ends the loop.
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        words.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    const std::string name = words.front();
    const std::vector<std::string> arguments(words.begin() + 1, words.end());
    checkProgram(name, arguments, true);
    checkProgram(name, arguments, false);

    // The integer syntax on its own: every word as a value.
    for (const std::string& word : words) {
        const cli::IntegerResult parsed = cli::parseInteger(word);
        const ModelInteger expected = modelInteger(word);
        const bool good = expected.reason == nullptr;
        // The value is compared only when the model accepts the word, and the reason only when it
        // refuses it.
        if ((parsed.error == cli::IntegerError::none) != good || (good && parsed.value != expected.value) ||
            (!good && cli::reasonText(parsed.error) != expected.reason)) {
            fuzz::fail("parseInteger(\"" + fuzz::escaped(word) + "\") differs from the model", "");
        }
    }
    return 0;
}

// The integer syntax of option values: an optional sign, then decimal,
// octal (leading 0 or 0o), binary (0b) or hexadecimal (0x), with "_" allowed
// between digits, in the signed 64-bit range.
#pragma once

#include <cstdint>
#include <string_view>

namespace cli {

enum class IntegerError { none, parse, range };

struct IntegerResult {
    std::int64_t value = 0;
    IntegerError error = IntegerError::none;
};

IntegerResult parseInteger(std::string_view text) noexcept;

// "parse error" or "value out of range", as shown in option messages.
std::string_view reasonText(IntegerError error) noexcept;

}  // namespace cli

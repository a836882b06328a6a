// Plain, obviously correct forms of the encoder and decoder, character by
// character as the format describes them, against which the codec is
// compared. They share no code with the codec: the alphabet, the shift, the
// white space and the layout are written out here again, as plainly as
// possible.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace reference {

// The code text of a code (0 to 36): two digits.
std::string codeText(std::int64_t code);

// The laid-out text of a list of shifted codes (0 to 36), without a final
// line feed. groupSize > 0 cuts the digits into groups of that many,
// separated by one space; lineSize > 0 then ends a line after that many
// groups, or without groups after that many digits. A line never ends
// after the last group or digit.
std::string formatOutput(std::span<const std::int64_t> encoded, std::int64_t groupSize, std::int64_t lineSize);

// The laid-out code text of the first line of input, without the final line
// feed; a byte-order mark as the line's very first character is absent.
std::string encode(std::string_view input, std::int64_t shift, std::int64_t groupSize, std::int64_t lineSize);

// The decoded text of all of input, without the final line feed; a
// byte-order mark at the very start is ignored.
std::string decode(std::string_view input, std::int64_t shift);

}  // namespace reference

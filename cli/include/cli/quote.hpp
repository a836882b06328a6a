// Quoting of option values in messages: the value between double quotes,
// with escapes for everything that would not show as itself.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// The quoted form of text: " and \ escaped by a backslash; \a \b \f \n \r
// \t \v; \xHH for other control characters below U+0020, U+007F and every
// byte that is not part of valid UTF-8; \uHHHH or \UHHHHHHHH for other
// characters that are not printable; printable characters unchanged.
std::string quote(std::string_view text);

// Decodes one UTF-8 character at the start of text (non-empty). Returns its
// length and stores the code point, or returns 0 when no valid sequence
// begins there (truncated, bad continuation, overlong, surrogate, above
// U+10FFFF).
std::size_t decodeUtf8(std::string_view text, char32_t& character) noexcept;

}  // namespace cli

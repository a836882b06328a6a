/*
 * Turns symbols into their positions in the alphabet, shifts positions modulo 37, and turns the
 * decimal text of a position back into its symbol. The functions share only the constants of the
 * header and keep no state, so calls can come in any order.
 */
#include "cipher/cipher.hpp"

namespace cipher {

std::int64_t encodeChar(char32_t character) noexcept {
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        if (static_cast<char32_t>(static_cast<unsigned char>(alphabet[i])) == character) {
            return static_cast<std::int64_t>(i);
        }
    }
    return failureMarker;
}

namespace {

// Folds a remainder in -72..72 into 0..36.
constexpr std::int64_t normalize(std::int64_t remainder) noexcept {
    // The % operator keeps the sign of its left operand, so a negative remainder needs one more
    // alphabetSize: -72 gives -35, then 2.
    remainder %= alphabetSize;
    return remainder < 0 ? remainder + alphabetSize : remainder;
}

}  // namespace

std::int64_t applyShift(std::int64_t value, std::int64_t shift) noexcept {
    return normalize(value % alphabetSize + shift % alphabetSize);
}

std::int64_t applyReverseShift(std::int64_t value, std::int64_t shift) noexcept {
    // For 3 shifted back by 5 the difference is -2, which normalize turns into 35.
    return normalize(value % alphabetSize - shift % alphabetSize);
}

std::int32_t decodePair(std::string_view pair) noexcept {
    std::size_t at = 0;
    bool negative = false;
    if (!pair.empty() && (pair[0] == '+' || pair[0] == '-')) {
        negative = pair[0] == '-';
        at = 1;
    }
    if (at == pair.size()) {
        return static_cast<std::int32_t>(failureMarker);
    }
    std::int64_t number = 0;
    for (; at < pair.size(); ++at) {
        const char c = pair[at];
        if (c < '0' || c > '9') {
            return static_cast<std::int32_t>(failureMarker);
        }
        number = number * 10 + (c - '0');
        // Stopping here keeps number at 379 or less however long the text is, so it cannot
        // overflow. Exactly 37 passes and is caught after the loop.
        if (number > alphabetSize) {
            // Already too large; the remaining characters must still be digits
            // for the text to parse, but either way there is no symbol.
            return static_cast<std::int32_t>(failureMarker);
        }
    }
    // "-0" still denotes position 0, the space; "-5" has no symbol.
    if (negative && number != 0) {
        return static_cast<std::int32_t>(failureMarker);
    }
    if (number >= alphabetSize) {
        return static_cast<std::int32_t>(failureMarker);
    }
    return static_cast<unsigned char>(alphabet[static_cast<std::size_t>(number)]);
}

}  // namespace cipher

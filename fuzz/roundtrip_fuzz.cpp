// Random text, shift and layout: decoding the encoding with the same shift
// gives back the kept characters of the line in capital letters. The text is
// built from whole characters whose fate is known, so the expected result
// does not depend on the code under test.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "choices.hpp"
#include "feeding.hpp"

namespace {

enum class Kind { kept, white, dropped };

struct Token {
    std::string_view bytes;
    Kind kind;
    char kept;  // the symbol it gives back, for kept tokens
};

// Every token is a whole character, or a byte that can neither begin nor
// complete a character, so tokens never merge into other characters.
constexpr Token tokens[] = {
    {"a", Kind::kept, 'A'},
    {"z", Kind::kept, 'Z'},
    {"Q", Kind::kept, 'Q'},
    {"m", Kind::kept, 'M'},
    {"0", Kind::kept, '0'},
    {"9", Kind::kept, '9'},
    {"5", Kind::kept, '5'},
    {" ", Kind::kept, ' '},  // kept inside, trimmed at the ends
    {"\xC4\xB1", Kind::kept, 'I'},
    {"\xC5\xBF", Kind::kept, 'S'},
    {"\t", Kind::white, 0},
    {"\r", Kind::white, 0},
    {"\v", Kind::white, 0},
    {"\f", Kind::white, 0},
    {"\xC2\x85", Kind::white, 0},
    {"\xC2\xA0", Kind::white, 0},
    {"\xE1\x9A\x80", Kind::white, 0},
    {"\xE2\x80\x80", Kind::white, 0},
    {"\xE2\x80\x8A", Kind::white, 0},
    {"\xE2\x80\xA8", Kind::white, 0},
    {"\xE2\x80\xAF", Kind::white, 0},
    {"\xE2\x81\x9F", Kind::white, 0},
    {"\xE3\x80\x80", Kind::white, 0},
    {"!", Kind::dropped, 0},
    {"-", Kind::dropped, 0},
    {"+", Kind::dropped, 0},
    {std::string_view("\0", 1), Kind::dropped, 0},
    {"\x7F", Kind::dropped, 0},
    {"\xC3\xA9", Kind::dropped, 0},          // é
    {"\xC4\xB0", Kind::dropped, 0},          // İ
    {"\xE2\x84\xAA", Kind::dropped, 0},      // Kelvin sign
    {"\xE2\x80\x8B", Kind::dropped, 0},      // zero width space: not white space
    {"\xEF\xBB\xBF", Kind::dropped, 0},      // byte-order mark
    {"\xEF\xBC\xA1", Kind::dropped, 0},      // fullwidth A
    {"\xD9\xA3", Kind::dropped, 0},          // Arabic-Indic three
    {"\xF0\x9F\x98\x80", Kind::dropped, 0},  // emoji
    {"\xFF", Kind::dropped, 0},
    {"\xC0", Kind::dropped, 0},
    {"\xF8", Kind::dropped, 0},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const std::int64_t shift = fuzz::chooseShift(data);
    const std::int64_t groupSize = fuzz::chooseLayoutSize(data);
    const std::int64_t lineSize = fuzz::chooseLayoutSize(data);
    const std::vector<std::size_t> encodePieces = fuzz::choosePieces(data);
    const std::vector<std::size_t> decodePieces = fuzz::choosePieces(data);
    const bool moreLines = data.ConsumeBool();

    std::vector<const Token*> line;
    while (data.remaining_bytes() > 0) {
        line.push_back(&tokens[data.ConsumeIntegralInRange<std::size_t>(0, std::size(tokens) - 1)]);
    }
    std::string text;
    for (const Token* token : line) {
        text += token->bytes;
    }
    // Trimming removes white space, the space included, from both ends; a
    // byte-order mark as the very first character counts as absent.
    const auto white = [](const Token* token) { return token->kind == Kind::white || token->bytes == " "; };
    std::size_t first = !line.empty() && line[0]->bytes == "\xEF\xBB\xBF" ? 1 : 0;
    std::size_t last = line.size();
    while (first < last && white(line[first])) {
        ++first;
    }
    while (last > first && white(line[last - 1])) {
        --last;
    }
    std::string expected;
    for (std::size_t i = first; i < last; ++i) {
        if (line[i]->kind == Kind::kept) {
            expected += line[i]->kept;
        }
    }
    if (moreLines) {
        text += "\nab 01\n";  // only the first line is encoded
    }

    const std::string encoded = reference::encodeInPieces(text, shift, groupSize, lineSize, encodePieces);
    const std::string decoded = reference::decodeInPieces(encoded, shift, decodePieces);
    if (decoded != expected) {
        fuzz::fail("decoded \"" + fuzz::escaped(decoded) + "\" != kept \"" + fuzz::escaped(expected) + "\" from \"" +
                       fuzz::escaped(encoded) + "\" -s " + std::to_string(shift) + " -g " + std::to_string(groupSize) +
                       " -l " + std::to_string(lineSize),
                   text);
    }
    return 0;
}

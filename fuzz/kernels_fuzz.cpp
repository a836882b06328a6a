// Every kernel that this processor runs (the portable kernel everywhere)
// against the portable code a byte at a time (kernel "plain"): the same
// text, shift, layout, pieces and room, through the encoder and the decoder,
// must give the same result. The text is often reshaped onto a few
// characters, so that the long runs of ASCII that the kernels take in whole
// blocks are common; now and then the encoder's line and the decoder's input
// are made long first, so that what the coders make for long input only (the
// encoder's look-up of pairs of bytes, the decoder's shuffles) takes part.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "choices.hpp"
#include "feeding.hpp"
#include "vel/codec.hpp"

namespace {

constexpr std::string_view plain = "plain";

// Characters onto which the bytes of the text may be mapped: plain text
// (with bytes that the encoder drops), code text in groups and lines, code
// text with signs and every ASCII white space, and a mix with bytes of
// longer characters.
constexpr std::array<std::string_view, 4> shapes = {
    "abcdefghXYZ0189 .,!~\x01\x7F",
    "0123456789 \n",
    "0123456789+- \t\n\v\f\r",
    "0123456789 aZ\n\xC2\xA0\xC4\xB1\xE2\x80",
};

// The text, reshaped when choice names a shape.
std::string shaped(std::size_t choice, std::string text) {
    if (choice < shapes.size()) {
        const std::string_view shape = shapes[choice];
        for (char& c : text) {
            c = shape[static_cast<unsigned char>(c) % shape.size()];
        }
    }
    return text;
}

// Text of some 270,000 bytes, the given one repeated.
std::string repeated(std::string_view some) {
    std::string text;
    while (text.size() < 270000) {
        text += some;
    }
    return text;
}

// A long start of a line: letters, digits and spaces.
const std::string& longStart() {
    static const std::string start = repeated("The quick brown fox jumps over the lazy dog 0123456789 ");
    return start;
}

// A long start of code text: digits and white space.
const std::string& longCode() {
    static const std::string start = repeated("01234 56789\n 13\t57 9 02468\r\n");
    return start;
}

std::string options(std::string_view kernel, std::int64_t shift) {
    return " kernel " + std::string(kernel) + " -s " + std::to_string(shift);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const std::vector<std::string_view> kernels = reference::kernels(true);
    FuzzedDataProvider data(bytes, size);
    const std::int64_t shift = fuzz::chooseShift(data);
    const std::int64_t groupSize = fuzz::chooseLayoutSize(data);
    const std::int64_t lineSize = fuzz::chooseLayoutSize(data);
    const std::vector<std::size_t> pieces = fuzz::choosePieces(data);
    const bool littleRoom = data.ConsumeBool();
    const std::size_t extra = data.ConsumeIntegralInRange<std::size_t>(0, 300);
    const auto shape = data.ConsumeIntegralInRange<std::size_t>(0, shapes.size());
    const bool longLine = data.ConsumeIntegralInRange<int>(0, 31) == 31;
    const std::string text = shaped(shape, fuzz::chooseText(data));
    // With a long start: the start in one piece (and a little of the text),
    // then the text in the pieces chosen.
    const auto piecesAfter = [&](const std::string& start) {
        std::vector<std::size_t> after = {start.size() + text.size() % 8};
        for (std::size_t fed = 0; fed < text.size();) {
            for (const std::size_t piece : pieces) {
                after.push_back(piece);
                fed += piece;
            }
        }
        return after;
    };
    const std::string line = longLine ? longStart() + text : text;
    const std::vector<std::size_t> linePieces = longLine ? piecesAfter(longStart()) : pieces;
    const std::string code = longLine ? longCode() + text : text;
    const std::vector<std::size_t> codePieces = longLine ? piecesAfter(longCode()) : pieces;

    const std::size_t encoderRoom =
        littleRoom ? static_cast<std::size_t>(vel::encodedSizeBound(8, {shift, groupSize, lineSize})) + extra : 0;
    const std::size_t decoderRoom = littleRoom ? static_cast<std::size_t>(vel::decodedSizeBound(8)) + extra : 0;
    const std::string encoded =
        reference::encodeInPieces(line, shift, groupSize, lineSize, linePieces, plain, encoderRoom);
    const std::string decoded = reference::decodeInPieces(code, shift, codePieces, plain, decoderRoom);
    for (const std::string_view kernel : kernels) {
        if (kernel == plain) {
            continue;
        }
        const std::string byKernel =
            reference::encodeInPieces(line, shift, groupSize, lineSize, linePieces, kernel, encoderRoom);
        if (byKernel != encoded) {
            fuzz::fail("encoded \"" + fuzz::escaped(byKernel) + "\" != plain \"" + fuzz::escaped(encoded) + "\"" +
                           options(kernel, shift) + " -g " + std::to_string(groupSize) + " -l " +
                           std::to_string(lineSize),
                       text);
        }
        const std::string decodedByKernel = reference::decodeInPieces(code, shift, codePieces, kernel, decoderRoom);
        if (decodedByKernel != decoded) {
            fuzz::fail("decoded \"" + fuzz::escaped(decodedByKernel) + "\" != plain \"" + fuzz::escaped(decoded) +
                           "\"" + options(kernel, shift),
                       text);
        }
    }
    return 0;
}

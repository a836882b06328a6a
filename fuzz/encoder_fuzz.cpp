// The streaming encoder, fed any bytes in pieces of any sizes, against the
// plain character-by-character reference, for any shift and layout.
#include <cstddef>
#include <cstdint>
#include <string>

#include "choices.hpp"
#include "feeding.hpp"
#include "reference.hpp"
#include "vel/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const std::int64_t shift = fuzz::chooseShift(data);
    const std::int64_t groupSize = fuzz::chooseLayoutSize(data);
    const std::int64_t lineSize = fuzz::chooseLayoutSize(data);
    const std::vector<std::size_t> pieces = fuzz::choosePieces(data);
    // Room for the whole result, or a little room at a time.
    const std::size_t room = data.ConsumeBool()
                                 ? 0
                                 : static_cast<std::size_t>(vel::encodedSizeBound(8, {shift, groupSize, lineSize})) +
                                       data.ConsumeIntegralInRange<std::size_t>(0, 300);
    const std::string text = fuzz::chooseText(data);

    const std::string expected = reference::encode(text, shift, groupSize, lineSize);
    const std::string streamed = reference::encodeInPieces(text, shift, groupSize, lineSize, pieces, {}, room);
    const std::string options =
        " -s " + std::to_string(shift) + " -g " + std::to_string(groupSize) + " -l " + std::to_string(lineSize);
    if (streamed != expected) {
        fuzz::fail(
            "streamed \"" + fuzz::escaped(streamed) + "\" != reference \"" + fuzz::escaped(expected) + "\"" + options,
            text);
    }
    // The layout never begins or ends with white space and holds only
    // digits, spaces and line feeds.
    if (!expected.empty() &&
        (expected.front() < '0' || expected.front() > '9' || expected.back() < '0' || expected.back() > '9')) {
        fuzz::fail("layout begins or ends with white space" + options, text);
    }
    for (const char c : expected) {
        if ((c < '0' || c > '9') && c != ' ' && c != '\n') {
            fuzz::fail("layout holds a byte other than a digit, space or line feed" + options, text);
        }
    }
    return 0;
}

// The streaming decoder, fed any bytes in pieces of any sizes, against the
// plain reference that cleans the whole input first and then pairs it.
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
    const std::vector<std::size_t> pieces = fuzz::choosePieces(data);
    // Room for the whole result, or a little room at a time.
    const std::size_t room = data.ConsumeBool() ? 0
                                                : static_cast<std::size_t>(vel::decodedSizeBound(8)) +
                                                      data.ConsumeIntegralInRange<std::size_t>(0, 100);
    const std::string text = fuzz::chooseText(data);

    const std::string expected = reference::decode(text, shift);
    const std::string streamed = reference::decodeInPieces(text, shift, pieces, {}, room);
    if (streamed != expected) {
        fuzz::fail("streamed \"" + fuzz::escaped(streamed) + "\" != reference \"" + fuzz::escaped(expected) + "\" -s " +
                       std::to_string(shift),
                   text);
    }
    // At most one symbol per two bytes, and only symbols of the alphabet.
    if (expected.size() > text.size() / 2) {
        fuzz::fail("more symbols than pairs", text);
    }
    for (const char c : expected) {
        if (!(c == ' ' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            fuzz::fail("a decoded byte outside the alphabet", text);
        }
    }
    return 0;
}

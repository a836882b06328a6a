// Feeding input that arrives in pieces of any size to a scanner that needs to
// see a whole character: the bytes of a character cut by the end of a piece
// are carried into the next piece.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

namespace cli {

// The start of a character cut by the end of a piece (at most three bytes
// are ever needed to settle one).
struct CutCharacter {
    std::array<unsigned char, 3> bytes{};
    std::size_t size = 0;
};

// Runs pass over piece, at most passLimit bytes at a time, after settling a
// cut character left by the previous piece. pass(begin, end) scans as far as
// it can and returns where it stopped: before a character that end cuts
// short, or nullptr on failure (then feedPieces returns false). passLimit is
// at least 8.
template <class Pass>
bool feedPieces(CutCharacter& cut, std::span<const unsigned char> piece, std::size_t passLimit, Pass&& pass) {
    const unsigned char* p = piece.data();
    const unsigned char* const end = p + piece.size();
    if (cut.size > 0 && p < end) {
        // Three bytes past the cut ones settle any character they begin.
        std::array<unsigned char, 6> joined{};
        std::copy_n(cut.bytes.begin(), cut.size, joined.begin());
        const std::size_t taken = std::min<std::size_t>(piece.size(), 3);
        std::copy_n(p, taken, joined.begin() + static_cast<std::ptrdiff_t>(cut.size));
        const std::size_t joinedSize = cut.size + taken;
        const unsigned char* stop = pass(joined.data(), joined.data() + joinedSize);
        if (stop == nullptr) {
            return false;
        }
        const auto consumed = static_cast<std::size_t>(stop - joined.data());
        if (consumed < cut.size) {
            // The piece was too short to settle it: carry everything on.
            std::copy(joined.begin() + static_cast<std::ptrdiff_t>(consumed),
                      joined.begin() + static_cast<std::ptrdiff_t>(joinedSize), cut.bytes.begin());
            cut.size = joinedSize - consumed;
            return true;
        }
        p += consumed - cut.size;
        cut.size = 0;
    }
    while (p < end) {
        const unsigned char* passEnd = static_cast<std::size_t>(end - p) > passLimit ? p + passLimit : end;
        const unsigned char* stop = pass(p, passEnd);
        if (stop == nullptr) {
            return false;
        }
        if (passEnd == end && stop < end) {
            cut.size = static_cast<std::size_t>(end - stop);
            std::copy(stop, end, cut.bytes.begin());
            break;
        }
        p = stop;
    }
    return true;
}

}  // namespace cli

// Feeding input that arrives in pieces of any size to a scanner that needs to
// see a whole character: the bytes of a character cut by the end of a piece
// are carried into the next piece.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vel::pieces {

// The start of a character cut by the end of a piece (at most three bytes
// are ever needed to settle one).
struct CutCharacter {
    std::array<unsigned char, 3> bytes{};
    std::size_t size = 0;
};

// Where a pass stopped: at its end, before a character that its end cuts
// short, or (blocked) earlier, at a character boundary, for want of output
// room.
struct PassEnd {
    const unsigned char* stop;
    bool blocked;
};

// Runs pass over the first `limit` bytes of piece, at most passLimit bytes
// at a time, after settling a cut character left by the previous piece.
// pass(begin, end) scans as far as it can. Returns the number of bytes of
// piece taken: scanned, or kept as the new cut character. passLimit is at
// least 8.
template <class Pass>
std::size_t feedPieces(CutCharacter& cut, std::span<const unsigned char> piece, std::size_t passLimit, Pass&& pass) {
    const unsigned char* const begin = piece.data();
    const unsigned char* p = begin;
    const unsigned char* const end = p + piece.size();
    if (cut.size > 0 && p < end) {
        // Three bytes past the cut ones settle any character they begin.
        std::array<unsigned char, 6> joined{};
        std::copy_n(cut.bytes.begin(), cut.size, joined.begin());
        const std::size_t taken = std::min<std::size_t>(piece.size(), 3);
        std::copy_n(p, taken, joined.begin() + static_cast<std::ptrdiff_t>(cut.size));
        const std::size_t joinedSize = cut.size + taken;
        const PassEnd result = pass(joined.data(), joined.data() + joinedSize);
        const auto consumed = static_cast<std::size_t>(result.stop - joined.data());
        if (consumed < cut.size) {
            // Blocked inside the cut bytes: keep the rest of them. Otherwise
            // the piece was too short to settle them: carry everything on.
            const std::size_t keep = result.blocked ? cut.size : joinedSize;
            std::copy(joined.begin() + static_cast<std::ptrdiff_t>(consumed),
                      joined.begin() + static_cast<std::ptrdiff_t>(keep), cut.bytes.begin());
            cut.size = keep - consumed;
            return result.blocked ? 0 : taken;
        }
        p += consumed - cut.size;
        cut.size = 0;
        if (result.blocked) {
            return static_cast<std::size_t>(p - begin);
        }
    }
    while (p < end) {
        const unsigned char* passEnd = static_cast<std::size_t>(end - p) > passLimit ? p + passLimit : end;
        const PassEnd result = pass(p, passEnd);
        if (result.blocked) {
            return static_cast<std::size_t>(result.stop - begin);
        }
        if (passEnd == end && result.stop < end) {
            cut.size = static_cast<std::size_t>(end - result.stop);
            std::copy(result.stop, end, cut.bytes.begin());
            break;
        }
        p = result.stop;
    }
    return piece.size();
}

// When the 8 bytes from p are all ASCII: hands each to one, moves p past
// them and returns true (the scanners' fast step).
template <class One>
bool eightAscii(const unsigned char*& p, const unsigned char* end, One&& one) {
    if (end - p < 8) {
        return false;
    }
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    if ((word & 0x8080808080808080ULL) != 0) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        one(p[i]);
    }
    p += 8;
    return true;
}

}  // namespace vel::pieces

// velcrack's ranking for the package's crack entry: the scorer behind three
// C functions. The reading with shift 0 that they take comes from the
// codec's module (vel_decode), so this module holds the statistics alone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "crack/scorer.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define VELPACK_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE
#else
#define VELPACK_EXPORT extern "C"
#endif

// Writes the 37 shifts, likeliest first, to shifts for the reading with
// shift 0 of size bytes at symbols. Returns 0, or 1 when memory runs out.
VELPACK_EXPORT int velpack_rank(const char* symbols, std::size_t size, int* shifts) {
    try {
        const auto statistics = std::make_unique<crack::TextStatistics>();
        statistics->addSymbols(std::string_view(symbols, size));
        const auto ranking = crack::rankShifts(*statistics);
        std::copy(ranking.begin(), ranking.end(), shifts);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

// How many candidates velcrack lists for its count (-n).
VELPACK_EXPORT std::size_t velpack_candidate_count(std::int64_t requested) {
    return crack::candidateCount(requested);
}

// The reading with shift, from the reading with shift 0: size bytes from
// symbols to out.
VELPACK_EXPORT void velpack_rotate(const char* symbols, std::size_t size, int shift, char* out) {
    crack::rotateSymbols(std::string_view(symbols, size), shift, out);
}

// velcrack's ranking for the package's crack entry: the scorer, with the
// statistics of every language, behind a few C functions. The reading with
// shift 0 that they take comes from the codec's module (vel_decode), so this
// module holds the scorer and its statistics alone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "crack/scorer.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define VELPACK_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE
#else
#define VELPACK_EXPORT extern "C"
#endif

// The language of the code of size bytes at code (velcrack's -lang): its
// number in crack::Language, or -1 when it is none of crack::languageCodes.
VELPACK_EXPORT int velpack_language(const char* code, std::size_t size) {
    const auto language = crack::languageOfCode(std::string_view(code, size));
    return language ? static_cast<int>(*language) : -1;
}

// The codes that velpack_language takes, in their order, separated by
// commas and spaces, for the message of an unknown one: a string ended by
// a null byte that lives as long as the module.
VELPACK_EXPORT const char* velpack_language_codes() {
    static const std::string codes = [] {
        std::string joined;
        for (const std::string_view code : crack::languageCodes) {
            joined.append(joined.empty() ? "" : ", ").append(code);
        }
        return joined;
    }();
    return codes.c_str();
}

// Writes the 37 shifts, likeliest first in language (a number that
// velpack_language gave), to shifts for the reading with shift 0 of size
// bytes at symbols. Returns 0, or 1 when memory runs out.
VELPACK_EXPORT int velpack_rank(const char* symbols, std::size_t size, int language, int* shifts) {
    try {
        const auto statistics = std::make_unique<crack::TextStatistics>();
        statistics->addSymbols(std::string_view(symbols, size));
        const auto ranking = crack::rankShifts(*statistics, static_cast<crack::Language>(language));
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

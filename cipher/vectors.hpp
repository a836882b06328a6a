// The vector paths of both programs: 512-bit code for x86-64 processors with
// the AVX-512 byte and word instructions (VBMI, VBMI2 and BITALG), compiled next to
// the portable code and chosen at run time. Elsewhere (other processors,
// other compilers, Windows) only the portable code exists.
#pragma once

#if defined(__x86_64__) && !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
#define VEL_VECTOR_PATHS 1
#define VEL_VECTOR_TARGET \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx512bitalg,bmi2,popcnt")))
#else
#define VEL_VECTOR_PATHS 0
#endif

namespace cipher {

// Which code a streaming core uses: the fastest that this processor runs,
// or the portable code alone (the tests compare the two).
enum class Paths { fastest, portable };

// True when the vector paths exist and this processor (and its operating
// system) can run them.
inline bool vectorPathsAvailable() noexcept {
#if VEL_VECTOR_PATHS
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512bitalg") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

}  // namespace cipher

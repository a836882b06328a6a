#include "kernel.hpp"

#include "target.hpp"

namespace vel::kernels {
namespace {

// __builtin_cpu_supports reports AVX2 only where the operating system saves
// the 256-bit registers too.
bool runs() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
}

}  // namespace

extern const Kernel avx2;
const Kernel avx2{"avx2", runs, avx2Kernel::makeEncoder, avx2Kernel::makeDecoder};

}  // namespace vel::kernels

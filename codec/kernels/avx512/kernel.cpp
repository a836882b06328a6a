#include "kernel.hpp"

#include "target.hpp"

namespace vel::kernels {
namespace {

bool runs() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512bitalg") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

}  // namespace

extern const Kernel avx512;
const Kernel avx512{"avx512", runs, avx512Kernel::makeEncoder, avx512Kernel::makeDecoder};

}  // namespace vel::kernels

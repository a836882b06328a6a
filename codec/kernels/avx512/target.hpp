// The AVX-512 kernel: 64 bytes at a time with the byte and word instructions
// (VBMI, VBMI2 and BITALG) of x86-64 processors: Intel Ice Lake and later,
// AMD Zen 4 and later. Its functions are compiled for those instructions
// alone (the rest of the program stays portable) and chosen at run time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel.hpp"
#include "x86_features.hpp"

#define VEL_AVX512_TARGET __attribute__((target(VEL_AVX512_FEATURES)))
#define VEL_KERNEL_TARGET VEL_AVX512_TARGET

namespace vel::kernels::avx512Kernel {

MakeEncoder makeEncoder;

}  // namespace vel::kernels::avx512Kernel

/*
 * Ties the kernel's name and required processor features to its encoder and decoder makers.
 */
#include "target.hpp"
#include "x86_features.hpp"

namespace vel::kernels {

extern const Kernel avx512;
const Kernel avx512 =
    x86::kernel<x86::needsOf(VEL_AVX512_FEATURES)>("avx512", avx512Kernel::makeEncoder, avx512Kernel::makeDecoder);

}  // namespace vel::kernels

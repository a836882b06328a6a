/*
 * Binds the AVX2 encoder and decoder makers to the processor features they need.
 */
#include "target.hpp"
#include "x86_features.hpp"

namespace vel::kernels {

// Without this declaration, the const below would have internal linkage.
extern const Kernel avx2;
const Kernel avx2 =
    x86::kernel<x86::needsOf(VEL_AVX2_FEATURES)>("avx2", avx2Kernel::makeEncoder, avx2Kernel::makeDecoder);

}  // namespace vel::kernels

/*
 * Builds the AVX-512BW kernel's entry, its needs taken from the macro that also sets its
 * functions' compile target.
 */
#include "target.hpp"
#include "x86_features.hpp"

namespace vel::kernels {

// Without this declaration the const definition below would have internal linkage.
extern const Kernel avx512bw;
const Kernel avx512bw = x86::kernel<x86::needsOf(VEL_AVX512BW_FEATURES)>("avx512bw", avx512bwKernel::makeEncoder,
                                                                         avx512bwKernel::makeDecoder);

}  // namespace vel::kernels

#include "kernel.hpp"

#include "target.hpp"

namespace vel::kernels {

// Advanced SIMD is part of every aarch64 processor.
extern const Kernel neon;
const Kernel neon{"neon",
                  []() noexcept { return true; },
                  neonKernel::encodeAscii,
                  neonKernel::layOut,
                  neonKernel::keepAscii,
                  neonKernel::decodePairs};

}  // namespace vel::kernels

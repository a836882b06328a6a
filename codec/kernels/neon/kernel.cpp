#include "kernel.hpp"

#include "target.hpp"

namespace vel::kernels {

// Advanced SIMD is part of every aarch64 processor.
extern const Kernel neon;
const Kernel neon{"neon", []() noexcept { return true; }, neonKernel::makeEncoder, neonKernel::makeDecoder};

}  // namespace vel::kernels

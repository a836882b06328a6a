#include "kernel.hpp"

#include "target.hpp"

namespace vel::kernels {

// A module with this kernel loads only where the engine runs its SIMD.
extern const Kernel wasm_simd128;  // NOLINT(readability-identifier-naming): the kernel's name
const Kernel wasm_simd128{"wasm_simd128", []() noexcept { return true; }, wasmKernel::makeEncoder,
                          wasmKernel::makeDecoder};

}  // namespace vel::kernels

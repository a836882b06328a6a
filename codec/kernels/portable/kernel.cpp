#include "kernel.hpp"

#include "portable.hpp"

namespace vel::kernels {

const Kernel portable{"portable",
                      []() noexcept { return true; },
                      portableKernel::encodeAscii,
                      portableKernel::layOut,
                      portableKernel::keepAscii,
                      portableKernel::decodePairs,
                      true};

}  // namespace vel::kernels

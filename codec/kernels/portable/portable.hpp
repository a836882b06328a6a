// The portable kernel: the bulk of the work eight bytes at a time in 64-bit
// words, in plain C++ that every processor runs (see words.hpp). It is
// always built, and it is what runs where no vector kernel does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel.hpp"

// Plain C++: compiled as the rest of the codec.
#define VEL_KERNEL_TARGET

namespace vel::kernels::portableKernel {

MakeEncoder makeEncoder;

}  // namespace vel::kernels::portableKernel

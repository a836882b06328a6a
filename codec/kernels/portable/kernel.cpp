/*
 * Ties the portable encoder and decoder factories to an unconditionally true predicate.
 */
#include "kernel.hpp"

#include "portable.hpp"

namespace vel::kernels {

const Kernel portable{"portable", []() noexcept { return true; }, portableKernel::makeEncoder,
                      portableKernel::makeDecoder};

}  // namespace vel::kernels

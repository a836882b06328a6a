#include "kernel.hpp"

#include "target.hpp"
#include "x86_features.hpp"

namespace vel::kernels {
namespace {

bool runs() noexcept {
    return x86::features().avx2;
}

}  // namespace

extern const Kernel avx2;
const Kernel avx2{"avx2", runs, avx2Kernel::makeEncoder, avx2Kernel::makeDecoder};

}  // namespace vel::kernels

#include "kernel.hpp"

#include "target.hpp"
#include "x86_features.hpp"

namespace vel::kernels {
namespace {

bool runs() noexcept {
    return x86::features().avx2;
}

std::vector<std::string_view> lacks() {
    return x86::lacking(x86::features().has, x86::avx2Needs);
}

}  // namespace

extern const Kernel avx2;
const Kernel avx2{"avx2", runs, avx2Kernel::makeEncoder, avx2Kernel::makeDecoder, lacks};

}  // namespace vel::kernels

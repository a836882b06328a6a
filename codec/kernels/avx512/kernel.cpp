#include "kernel.hpp"

#include "target.hpp"
#include "x86_features.hpp"

namespace vel::kernels {
namespace {

bool runs() noexcept {
    return x86::features().avx512;
}

std::vector<std::string_view> lacks() {
    return x86::lacking(x86::features().has, x86::avx512Needs);
}

}  // namespace

extern const Kernel avx512;
const Kernel avx512{"avx512", runs, avx512Kernel::makeEncoder, avx512Kernel::makeDecoder, lacks};

}  // namespace vel::kernels

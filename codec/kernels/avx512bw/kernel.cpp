#include "kernel.hpp"

#include "target.hpp"
#include "x86_features.hpp"

namespace vel::kernels {
namespace {

bool runs() noexcept {
    return x86::features().avx512bw;
}

std::vector<std::string_view> lacks() {
    return x86::lacking(x86::features().has, x86::avx512bwNeeds);
}

}  // namespace

extern const Kernel avx512bw;
const Kernel avx512bw{"avx512bw", runs, avx512bwKernel::makeEncoder, avx512bwKernel::makeDecoder, lacks};

}  // namespace vel::kernels

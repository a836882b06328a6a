// The one choice of kernel. Each kernel built (CMake: VEL_KERNELS) defines
// VEL_KERNEL_<NAME> for this file and is listed here, the fastest first.
#include <array>
#include <span>
#include <string_view>

#include "kernel.hpp"
#include "vel/codec.hpp"

namespace vel {
namespace kernels {

#ifdef VEL_KERNEL_AVX512
extern const Kernel avx512;
#endif
#ifdef VEL_KERNEL_AVX2
extern const Kernel avx2;
#endif
#ifdef VEL_KERNEL_NEON
extern const Kernel neon;
#endif

namespace {

constexpr std::array built{
#ifdef VEL_KERNEL_AVX512
    &avx512,
#endif
#ifdef VEL_KERNEL_AVX2
    &avx2,
#endif
#ifdef VEL_KERNEL_NEON
    &neon,
#endif
    // Always built, and run everywhere.
    &portable,
    &plain,
};

}  // namespace

const Kernel* choose(std::string_view name) noexcept {
    for (const Kernel* kernel : built) {
        if ((name.empty() || kernel->name == name) && kernel->runs()) {
            return kernel;
        }
    }
    return nullptr;
}

}  // namespace kernels

std::span<const std::string_view> builtKernels() noexcept {
    static const auto names = [] {
        std::array<std::string_view, kernels::built.size()> list{};
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i] = kernels::built[i]->name;
        }
        return list;
    }();
    return names;
}

bool kernelRuns(std::string_view name) noexcept {
    return !name.empty() && kernels::choose(name) != nullptr;
}

}  // namespace vel

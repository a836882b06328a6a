// The one choice of kernel, among the kernels built (CMake: VEL_KERNELS),
// which codec/CMakeLists.txt lists in built_kernels.inc, the fastest first.
#include <array>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kernel.hpp"
#include "vel/codec.hpp"
#include "vel/kernel_availability.hpp"

namespace vel {
namespace kernels {

#include "built_kernels.inc"

namespace {

// The list made by CMake is no expression to lay out.
// clang-format off
constexpr std::array built{
    VEL_KERNELS_BUILT
    // Always built, and run everywhere.
    &portable,
    &plain,
};
// clang-format on

}  // namespace

const Kernel* choose(std::string_view name) noexcept {
    if (name == fastestKernel) {
        name = {};
    }
    for (const Kernel* kernel : built) {
        if ((name.empty() || kernel->name == name) && kernel->runs()) {
            return kernel;
        }
    }
    return nullptr;
}

namespace {

// VEL_KERNEL as the process had it when the first coder was made (empty
// when not set).
const std::string& kernelFromEnvironment() {
    static const std::string name = [] {
        const char* value = std::getenv("VEL_KERNEL");  // NOLINT(concurrency-mt-unsafe): read once
        return std::string(value != nullptr ? value : "");
    }();
    return name;
}

}  // namespace

const Kernel& forCoder(std::string_view name) {
    const bool fromEnvironment = name.empty() && !kernelFromEnvironment().empty();
    if (fromEnvironment) {
        name = kernelFromEnvironment();
    }
    if (const Kernel* kernel = choose(name)) {
        return *kernel;
    }
    const internal::KernelAvailability here = internal::kernelAvailability(name);
    std::string what = "kernel '";
    what += name;
    what += fromEnvironment ? "' (named by VEL_KERNEL)" : "'";
    what += here.built ? " does not run on this processor" : " is not built in";
    for (std::size_t i = 0; i < here.lacks.size(); ++i) {
        what += (i == 0 ? ": it needs " : i + 1 == here.lacks.size() ? " and " : ", ");
        what += here.lacks[i];
    }
    what += " (kernels that run here:";
    for (std::size_t i = 0; i < here.running.size(); ++i) {
        what += (i == 0 ? " " : ", ");
        what += here.running[i];
    }
    what += ')';
    throw std::invalid_argument(what);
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

namespace internal {

KernelAvailability kernelAvailability(std::string_view name) {
    KernelAvailability here;
    for (const kernels::Kernel* kernel : kernels::built) {
        const bool runs = kernel->runs();
        if (runs) {
            here.running.push_back(kernel->name);
        }
        if (kernel->name == name) {
            here.built = true;
            here.runs = runs;
            if (!runs && kernel->lacks != nullptr) {
                here.lacks = kernel->lacks();
            }
        }
    }
    return here;
}

}  // namespace internal

}  // namespace vel

// The one choice of kernel, among the kernels built (CMake: VEL_KERNELS),
// which codec/CMakeLists.txt lists in built_kernels.inc, the fastest first.
#include <array>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kernel.hpp"
#include "kernel_availability.hpp"
#include "vel/codec.hpp"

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
    throw std::invalid_argument(internal::kernelRefusal(name, fromEnvironment, internal::kernelAvailability(name)));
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

namespace {

// "A", "A and B", "A, B and C" (lastSeparator " and "), or all separated
// by ", ".
std::string listed(std::span<const std::string_view> names, std::string_view lastSeparator) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            list += i + 1 == names.size() ? lastSeparator : ", ";
        }
        list += names[i];
    }
    return list;
}

std::string quoted(std::string_view text) {
    constexpr std::string_view hex = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += hex[byte >> 4U];
            out += hex[byte & 0xFU];
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::string kernelRefusal(std::string_view name, bool fromEnvironment, const KernelAvailability& here) {
    // Appends only: a std::operator+ instantiated here would be exported
    // from the shared library by some compilers.
    std::string why = fromEnvironment ? "VEL_KERNEL: kernel " : "kernel ";
    why += quoted(name);
    if (!here.built) {
        why += " is not built into this program";
    } else {
        why += " is built in but does not run on this processor";
        if (!here.lacks.empty()) {
            why += ": it needs ";
            why += listed(here.lacks, " and ");
        }
    }
    why += "; kernels that run here: ";
    why += listed(here.running, ", ");
    return why;
}

}  // namespace internal

}  // namespace vel

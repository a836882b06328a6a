// What the codec knows of one kernel on this processor, beyond what the
// public header's kernelRuns says, and the one wording of why a kernel is
// refused: the text of the std::invalid_argument that the coders'
// constructors throw, which the programs print after their name.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel::internal {

struct KernelAvailability {
    // The kernel is built into this program.
    bool built = false;
    // It is built, and this processor and its operating system run it.
    bool runs = false;
    // Built but not run here: the features of the processor or operating
    // system that it needs and that are lacking (empty when not known).
    std::vector<std::string_view> lacks;
    // The kernels that run here, the fastest first.
    std::vector<std::string_view> running;
};

KernelAvailability kernelAvailability(std::string_view name);

// Why the kernel name is refused: "VEL_KERNEL: " first when the environment
// named it; then that it "is not built into this program", or that it "is
// built in but does not run on this processor" and, where lacks names
// them, the features it "needs"; then the "kernels that run here". The
// name is quoted, with every byte that is not printable ASCII written as
// \xHH. For example:
//   VEL_KERNEL: kernel "avx512" is built in but does not run on this
//   processor: it needs AVX512-VBMI, AVX512-VBMI2 and AVX512-BITALG; kernels
//   that run here: avx512bw, avx2, portable, plain
std::string kernelRefusal(std::string_view name, bool fromEnvironment, const KernelAvailability& here);

}  // namespace vel::internal

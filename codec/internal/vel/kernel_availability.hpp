// What the codec knows of one kernel on this processor, beyond what the
// public header's kernelRuns says: whether it is built in, what it lacks
// here, and which kernels do run. For the programs' glue (coding/) and the
// tests of this project; not installed, no contract outside it.
#pragma once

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

}  // namespace vel::internal

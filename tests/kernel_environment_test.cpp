// The automatic choice of kernel honours VEL_KERNEL, as the programs do.
// CTest runs this with VEL_KERNEL set to a kernel that runs everywhere and
// to one that is not built (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vel/codec.hpp"

namespace {

std::string environmentKernel() {
    const char* value = std::getenv("VEL_KERNEL");  // NOLINT(concurrency-mt-unsafe): no other thread
    return value != nullptr ? value : "";
}

// The message of the exception that making a coder with settings throws.
template <class Coder, class Settings>
std::string refusal(const Settings& settings) {
    try {
        const Coder coder(settings);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "";
}

TEST(KernelEnvironment, TheAutomaticChoiceTakesIt) {
    const std::string named = environmentKernel();
    ASSERT_FALSE(named.empty()) << "run with VEL_KERNEL set";
    if (vel::kernelRuns(named)) {
        EXPECT_EQ(vel::Encoder({}).kernel(), named);
        EXPECT_EQ(vel::Decoder({}).kernel(), named);
    } else {
        for (const std::string& message :
             {refusal<vel::Encoder>(vel::EncoderSettings{}), refusal<vel::Decoder>(vel::DecoderSettings{})}) {
            EXPECT_TRUE(message.starts_with("VEL_KERNEL: kernel \"" + named + "\" is not built into this program; "))
                << message;
        }
    }
    // A kernel named in the settings comes first.
    EXPECT_EQ(vel::Encoder({.kernel = "plain"}).kernel(), "plain");
    EXPECT_EQ(vel::Decoder({.kernel = "plain"}).kernel(), "plain");
}

// An embedder that asks for the fastest kernel gets it whatever VEL_KERNEL
// says, a name that is not built included.
TEST(KernelEnvironment, TheFastestKernelIgnoresIt) {
    const auto kernels = vel::builtKernels();
    const auto fastest =
        *std::find_if(kernels.begin(), kernels.end(), [](std::string_view k) { return vel::kernelRuns(k); });
    EXPECT_EQ(vel::Encoder({.kernel = vel::fastestKernel}).kernel(), fastest);
    EXPECT_EQ(vel::Decoder({.kernel = vel::fastestKernel}).kernel(), fastest);
    EXPECT_TRUE(vel::kernelRuns(vel::fastestKernel));
}

TEST(KernelEnvironment, ARefusalNamesTheKernelOfTheSettings) {
    const std::string message = refusal<vel::Encoder>(vel::EncoderSettings{.kernel = "no such kernel"});
    EXPECT_TRUE(message.starts_with("kernel \"no such kernel\" is not built into this program; ")) << message;
    // A kernel built here that this processor does not run, if there is one.
    const auto kernels = vel::builtKernels();
    const auto idle =
        std::find_if(kernels.begin(), kernels.end(), [](std::string_view k) { return !vel::kernelRuns(k); });
    if (idle != kernels.end()) {
        const std::string refused = refusal<vel::Decoder>(vel::DecoderSettings{.kernel = *idle});
        EXPECT_TRUE(
            refused.starts_with("kernel \"" + std::string(*idle) + "\" is built in but does not run on this processor"))
            << refused;
    }
}

}  // namespace

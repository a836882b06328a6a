// Why the programs refuse the kernel that VEL_KERNEL names: the codec's
// account of each kernel on this processor, the features that the x86-64
// kernels need, judged on made-up processors, and the wording built from
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "coding/coding.hpp"
#include "vel/codec.hpp"
#include "vel/kernel_availability.hpp"
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "x86_features.hpp"
#define VEL_TEST_X86 1
#endif

namespace {

using Names = std::vector<std::string_view>;

// The account agrees with the public header, on whatever processor runs
// the test.
TEST(KernelAvailability, AgreesWithThePublicHeader) {
    Names running;
    for (const std::string_view name : vel::builtKernels()) {
        if (vel::kernelRuns(name)) {
            running.push_back(name);
        }
    }
    for (const std::string_view name : vel::builtKernels()) {
        const auto here = vel::internal::kernelAvailability(name);
        EXPECT_TRUE(here.built) << name;
        EXPECT_EQ(here.runs, vel::kernelRuns(name)) << name;
        EXPECT_EQ(here.running, running) << name;
        if (here.runs) {
            EXPECT_TRUE(here.lacks.empty()) << name;
        }
    }
    for (const std::string_view name : {"", "no such kernel", "Portable", "sse9"}) {
        const auto here = vel::internal::kernelAvailability(name);
        EXPECT_FALSE(here.built) << name;
        EXPECT_FALSE(here.runs) << name;
        EXPECT_EQ(here.running, running) << name;
    }
}

#ifdef VEL_TEST_X86
namespace x86 = vel::kernels::x86;
using x86::Feature;

x86::FeatureSet withAll(std::initializer_list<Feature> features) {
    x86::FeatureSet set = 0;
    for (const Feature feature : features) {
        set |= x86::bit(feature);
    }
    return set;
}

// What each x86-64 kernel lacks on processors that this one may not be.
TEST(X86Features, WhatEachKernelLacks) {
    const x86::FeatureSet avx2Machine =
        withAll({Feature::popcnt, Feature::bmi1, Feature::bmi2, Feature::avx2, Feature::ymmState});
    const x86::FeatureSet avx512WithoutVbmi =  // the first AVX-512 server processors
        avx2Machine | withAll({Feature::avx512f, Feature::avx512bw, Feature::avx512vl, Feature::zmmState});
    const x86::FeatureSet everything =
        avx512WithoutVbmi | withAll({Feature::avx512vbmi, Feature::avx512vbmi2, Feature::avx512bitalg});
    const struct {
        const char* processor;
        x86::FeatureSet has;
        Names avx2Lacks;
        Names avx512Lacks;
        Names avx512bwLacks;
    } cases[] = {
        {"everything", everything, {}, {}, {}},
        {"AVX-512 without VBMI", avx512WithoutVbmi, {}, {"AVX512-VBMI", "AVX512-VBMI2", "AVX512-BITALG"}, {}},
        {"AVX-512 without BW (Knights Landing)",
         avx2Machine | withAll({Feature::avx512f, Feature::zmmState}),
         {},
         {"AVX512BW", "AVX512VL", "AVX512-VBMI", "AVX512-VBMI2", "AVX512-BITALG"},
         {"AVX512BW", "AVX512VL"}},
        {"AVX2 alone",
         avx2Machine,
         {},
         {"AVX512F", "AVX512BW", "AVX512VL", "AVX512-VBMI", "AVX512-VBMI2", "AVX512-BITALG",
          "ZMM registers saved by the operating system"},
         {"AVX512F", "AVX512BW", "AVX512VL", "ZMM registers saved by the operating system"}},
        {"a system that saves no ZMM registers",
         everything & ~x86::bit(Feature::zmmState),
         {},
         {"ZMM registers saved by the operating system"},
         {"ZMM registers saved by the operating system"}},
        {"no AVX",
         x86::bit(Feature::popcnt),
         {"BMI1", "BMI2", "AVX2", "YMM registers saved by the operating system"},
         {"BMI2", "AVX512F", "AVX512BW", "AVX512VL", "AVX512-VBMI", "AVX512-VBMI2", "AVX512-BITALG",
          "ZMM registers saved by the operating system"},
         {"BMI1", "BMI2", "AVX512F", "AVX512BW", "AVX512VL", "ZMM registers saved by the operating system"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(x86::lacking(c.has, x86::avx2Needs), c.avx2Lacks) << c.processor;
        EXPECT_EQ(x86::lacking(c.has, x86::avx512Needs), c.avx512Lacks) << c.processor;
        EXPECT_EQ(x86::lacking(c.has, x86::avx512bwNeeds), c.avx512bwLacks) << c.processor;
    }
}

// On this processor, the account of each x86-64 kernel is what its needs
// and the features read say.
TEST(X86Features, AccountOfThisProcessor) {
    const x86::FeatureSet has = x86::readFeatureSet();
    for (const auto& [name, needs] : {std::pair{"avx2", x86::avx2Needs}, std::pair{"avx512", x86::avx512Needs},
                                      std::pair{"avx512bw", x86::avx512bwNeeds}}) {
        const auto here = vel::internal::kernelAvailability(name);
        if (here.built) {
            EXPECT_EQ(here.lacks, here.runs ? Names{} : x86::lacking(has, needs)) << name;
            EXPECT_EQ(here.runs, (has & needs) == needs) << name;
        }
    }
}
#endif

TEST(KernelRefusal, SaysWhyAndWhatRuns) {
    const Names running = {"avx2", "portable", "plain"};
    const struct {
        const char* name;
        bool built;
        Names lacks;
        Names running;
        std::string said;
    } cases[] = {
        {"avx512",
         true,
         {"AVX512-VBMI", "AVX512-VBMI2", "AVX512-BITALG"},
         running,
         "kernel \"avx512\" is built in but does not run on this processor: it needs AVX512-VBMI, AVX512-VBMI2 and "
         "AVX512-BITALG; kernels that run here: avx2, portable, plain"},
        {"avx512",
         true,
         {"ZMM registers saved by the operating system"},
         running,
         "kernel \"avx512\" is built in but does not run on this processor: it needs ZMM registers saved by the "
         "operating system; kernels that run here: avx2, portable, plain"},
        {"avx2",
         true,
         {},
         {"portable", "plain"},
         "kernel \"avx2\" is built in but does not run on this processor; kernels that run here: portable, plain"},
        {"neon",
         false,
         {},
         running,
         "kernel \"neon\" is not built into this program; kernels that run here: avx2, "
         "portable, plain"},
        {"\x01", false, {}, {"plain"}, "kernel \"\\x01\" is not built into this program; kernels that run here: plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(coding::kernelRefusal(c.name, c.built, c.lacks, c.running), c.said) << c.name;
    }
}

}  // namespace

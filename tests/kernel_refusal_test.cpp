// Why the codec refuses a kernel (the words that the programs print for the
// kernel that VEL_KERNEL names): the codec's account of each kernel on this
// processor, the features that the x86-64 kernels need, judged on made-up
// processors and on this one as Linux sees it, and the wording built from
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kernel_availability.hpp"
#include "vel/codec.hpp"
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "x86_features.hpp"
// The macro is defined under exactly the condition that includes x86_features.hpp, because the
// tests it guards use names from that header. Elsewhere only the availability and refusal tests
// are compiled.
#define VEL_TEST_X86 1
#endif

namespace {

using Names = std::vector<std::string_view>;

// The account agrees with the public header, on whatever processor runs
// the test.
TEST(KernelAvailability, AgreesWithThePublicHeader) {
    // Names are kept in the order of builtKernels() and the vectors are compared element by
    // element, so the account must list the running kernels in that same order.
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
        // Checked in one direction only: a kernel that runs lacks nothing, but one that does not
        // run may still have an empty list, a case that SaysWhyAndWhatRuns covers with a message
        // that leaves out "it needs".
        if (here.runs) {
            EXPECT_TRUE(here.lacks.empty()) << name;
        }
    }
    // The match is exact, so a capital letter is enough to make a name unknown. Even then the list
    // of running kernels is filled in, since the refusal ends with it.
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

// Each feature sets its own bit, so order and repeats do not matter, and the cases below can join
// sets with | and take a feature out with & ~.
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
    // Each expected list is the kernel's needs less what the processor has, in the order of the
    // needs. With popcnt alone, avx2 lacks BMI1, BMI2, AVX2 and the YMM state; avx512 lists BMI2
    // but not BMI1, and neither AVX-512 kernel lists AVX2 or the YMM state, because their needs do
    // not name them.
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

// On this processor, each x86-64 kernel runs exactly when Linux says that
// the processor has what it needs (the flags of /proc/cpuinfo, which Linux
// clears for state that it does not save).
TEST(X86Features, AgreeWithLinux) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line) && !line.starts_with("flags")) {
    }
    // A file that cannot be opened leaves the line empty as it began. Reading past the last line
    // feed empties it too, since getline clears the string before it meets the end.
    if (line.empty()) {
        GTEST_SKIP() << "no /proc/cpuinfo with flags here";
    }
    // Splitting at white space drops the padding after the colon: "flags : fpu vme" gives "fpu"
    // and "vme".
    std::istringstream words(line.substr(line.find(':') + 1));
    const std::vector<std::string> flags{std::istream_iterator<std::string>(words), {}};
    // Whole words are compared, so a longer flag that merely contains a needed name does not
    // count.
    const auto has = [&](std::initializer_list<const char*> needed) {
        return std::all_of(needed.begin(), needed.end(), [&](const char* flag) {
            return std::find(flags.begin(), flags.end(), flag) != flags.end();
        });
    };
    const bool avx2 = has({"popcnt", "bmi1", "bmi2", "avx2"});
    // The expectations are nested, so both AVX-512 kernels are also expected to need bmi1 and
    // avx2, more than the table above lists for them. This relies on processors with AVX-512
    // having those two as well.
    const bool avx512bw = avx2 && has({"avx512f", "avx512bw", "avx512vl"});
    const bool avx512 = avx512bw && has({"avx512vbmi", "avx512_vbmi2", "avx512_bitalg"});
    for (const auto& [name, expected] :
         {std::pair{"avx2", avx2}, std::pair{"avx512bw", avx512bw}, std::pair{"avx512", avx512}}) {
        // A kernel left out of this build is skipped, whatever the processor offers. The begin and
        // end come from separate calls, so builtKernels() has to return a view of one lasting
        // array, not a new container each time.
        if (std::find(vel::builtKernels().begin(), vel::builtKernels().end(), name) != vel::builtKernels().end()) {
            EXPECT_EQ(vel::kernelRuns(name), expected) << name;
        }
    }
}
#endif

TEST(KernelRefusal, SaysWhyAndWhatRuns) {
    const Names running = {"avx2", "portable", "plain"};
    const struct {
        const char* name;
        bool fromEnvironment;
        // Filled by position: built, runs, lacks, running. The accounts are made up, so the
        // wording is tested the same way on every processor.
        vel::internal::KernelAvailability here;
        std::string said;
    } cases[] = {
        {"avx512",
         true,
         {true, false, {"AVX512-VBMI", "AVX512-VBMI2", "AVX512-BITALG"}, running},
         "VEL_KERNEL: kernel \"avx512\" is built in but does not run on this processor: it needs AVX512-VBMI, "
         "AVX512-VBMI2 and AVX512-BITALG; kernels that run here: avx2, portable, plain"},
        {"avx512",
         false,
         {true, false, {"ZMM registers saved by the operating system"}, running},
         "kernel \"avx512\" is built in but does not run on this processor: it needs ZMM registers saved by the "
         "operating system; kernels that run here: avx2, portable, plain"},
        {"avx2",
         true,
         {true, false, {}, {"portable", "plain"}},
         "VEL_KERNEL: kernel \"avx2\" is built in but does not run on this processor; kernels that run here: "
         "portable, plain"},
        {"neon",
         true,
         {false, false, {}, running},
         "VEL_KERNEL: kernel \"neon\" is not built into this program; kernels that run here: avx2, portable, plain"},
        {"\x01\"\\\xC3\xA9",
         false,
         {false, false, {}, {"plain"}},
         "kernel \"\\x01\\\"\\\\\\xc3\\xa9\" is not built into this program; kernels that run here: plain"},
    };
    // The cases fix the details of the wording: the prefix appears only for a name from the
    // environment, several lacking features are joined with commas and a final "and", and an empty
    // list drops the "it needs" part. Bytes outside ASCII are escaped one by one, so the two bytes
    // C3 A9 become \xc3\xa9 although they are valid UTF-8.
    for (const auto& c : cases) {
        EXPECT_EQ(vel::internal::kernelRefusal(c.name, c.fromEnvironment, c.here), c.said) << c.name;
    }
}

// The coders throw the refusal, one line, with the kernels that do run.
TEST(KernelRefusal, ThrownByTheCoders) {
    // Joined with commas throughout, without the "and" that ends a list of lacking features.
    std::string running;
    for (const std::string_view name : vel::builtKernels()) {
        if (vel::kernelRuns(name)) {
            running += (running.empty() ? "" : ", ") + std::string(name);
        }
    }
    for (const char* name : {"sse9", "Portable"}) {
        // There is no "VEL_KERNEL: " in front, because the name comes from the settings and not
        // from the environment.
        const std::string said =
            "kernel \"" + std::string(name) + "\" is not built into this program; kernels that run here: " + running;
        try {
            // The settings are filled by position, the kernel being the fourth field here and the
            // second for the decoder; a field added before it would shift the name. If the
            // constructor returns, the next line records the failure.
            vel::Encoder encoder(vel::EncoderSettings{0, 0, 0, name});
            ADD_FAILURE() << name << " was not refused";
        } catch (const std::invalid_argument& refusal) {
            EXPECT_EQ(refusal.what(), said);
        }
        try {
            vel::Decoder decoder(vel::DecoderSettings{0, name});
            ADD_FAILURE() << name << " was not refused";
        } catch (const std::invalid_argument& refusal) {
            EXPECT_EQ(refusal.what(), said);
        }
    }
}

}  // namespace

// What an x86-64 processor and its operating system run, for the runs() of
// the x86-64 kernels, and what each of those kernels needs. Read once, with
// two cpuid leaves and xgetbv: in a virtual machine every cpuid is a trip to
// the hypervisor, some 10 microseconds, and a one-line message takes well
// under a millisecond (the compiler's __builtin_cpu_init asks for many more
// leaves).
//
// The operating system's part is the same on Linux and Windows: it enables
// the saving of the vector registers in XCR0 and says so by OSXSAVE, and a
// vector kernel runs only where XCR0 shows the state of its registers
// (Windows 7 SP1 and later for AVX, Windows 10 for AVX-512).
#pragma once

#include <cpuid.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kernel.hpp"

namespace vel::kernels::x86 {

// The features that the kernels need, each a bit of a FeatureSet.
enum class Feature : unsigned {
    popcnt,
    bmi1,
    bmi2,
    avx2,
    avx512f,
    avx512bw,
    avx512vl,
    avx512vbmi,
    avx512vbmi2,
    avx512bitalg,
    ymmState,  // the operating system saves the YMM registers
    zmmState,  // the operating system saves the opmask and ZMM registers
};
using FeatureSet = std::uint32_t;
constexpr FeatureSet bit(Feature feature) noexcept {
    return FeatureSet{1} << static_cast<unsigned>(feature);
}

// Their names, by Feature, as the processors' manuals write them.
inline constexpr std::array<std::string_view, 12> featureNames{
    "POPCNT",
    "BMI1",
    "BMI2",
    "AVX2",
    "AVX512F",
    "AVX512BW",
    "AVX512VL",
    "AVX512-VBMI",
    "AVX512-VBMI2",
    "AVX512-BITALG",
    "YMM registers saved by the operating system",
    "ZMM registers saved by the operating system",
};

// What each kernel needs: the features for which its functions are
// compiled (the target attribute of its target.hpp, made from these
// strings), and the registers they use saved by the operating system. This
// is the one place that names them.
#define VEL_AVX512_FEATURES "avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx512bitalg,bmi2,popcnt"
#define VEL_AVX512BW_FEATURES "avx512f,avx512bw,avx512vl,bmi,bmi2,popcnt"
#define VEL_AVX2_FEATURES "avx2,bmi,bmi2,popcnt"

// The features of a target attribute's list ("avx2,bmi"), by the compilers'
// names, with the state of the widest registers that they use; a name that
// is not a Feature makes it fail to compile.
consteval FeatureSet needsOf(std::string_view list) {
    constexpr std::array<std::string_view, 10> targetNames{"popcnt",      "bmi",         "bmi2",     "avx2",
                                                           "avx512f",     "avx512bw",    "avx512vl", "avx512vbmi",
                                                           "avx512vbmi2", "avx512bitalg"};
    FeatureSet needs = 0;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        std::size_t i = 0;
        while (targetNames.at(i) != name) {  // at(): past the end, no constant
            ++i;
        }
        needs |= FeatureSet{1} << i;
    }
    const bool zmm = (needs & (bit(Feature::avx512f) | bit(Feature::avx512bw))) != 0;
    return needs | (zmm ? bit(Feature::zmmState) : (needs & bit(Feature::avx2)) != 0 ? bit(Feature::ymmState) : 0);
}
static_assert(static_cast<unsigned>(Feature::avx512bitalg) == 9 && needsOf("bmi") == bit(Feature::bmi1),
              "the compilers' names are in the order of Feature");

inline constexpr FeatureSet avx512Needs = needsOf(VEL_AVX512_FEATURES);
inline constexpr FeatureSet avx512bwNeeds = needsOf(VEL_AVX512BW_FEATURES);
inline constexpr FeatureSet avx2Needs = needsOf(VEL_AVX2_FEATURES);

// The names of the features of needs that has lacks, in the order of
// Feature.
inline std::vector<std::string_view> lacking(FeatureSet has, FeatureSet needs) {
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < featureNames.size(); ++i) {
        if (((needs & ~has) >> i & 1U) != 0) {
            names.push_back(featureNames[i]);
        }
    }
    return names;
}

inline FeatureSet readFeatureSet() noexcept {
    const auto flag = [](unsigned reg, unsigned n, Feature feature) {
        return (reg >> n & 1U) != 0 ? bit(feature) : FeatureSet{0};
    };
    FeatureSet has = 0;
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    // No need to ask for the highest leaf first: a processor with AVX has
    // XSAVE and so leaf 0xD, beyond leaf 7; without AVX it has none of the
    // rest.
    __cpuid(1, eax, ebx, ecx, edx);
    has |= flag(ecx, 23, Feature::popcnt);
    if ((ecx >> 28 & 1U) == 0) {  // AVX
        return has;
    }
    if ((ecx >> 27 & 1U) != 0) {  // OSXSAVE: XCR0 shows what the operating system saves
        unsigned xcr0 = 0;
        unsigned xcr0High = 0;
        __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
        const bool ymmSaved = (xcr0 & 0x6U) == 0x6U;                // SSE and AVX state
        const bool zmmSaved = ymmSaved && (xcr0 & 0xE0U) == 0xE0U;  // opmask, ZMM 0-15 upper halves, ZMM 16-31
        has |= (ymmSaved ? bit(Feature::ymmState) : 0) | (zmmSaved ? bit(Feature::zmmState) : 0);
    }
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    has |= flag(ebx, 3, Feature::bmi1) | flag(ebx, 8, Feature::bmi2) | flag(ebx, 5, Feature::avx2) |
           flag(ebx, 16, Feature::avx512f) | flag(ebx, 30, Feature::avx512bw) | flag(ebx, 31, Feature::avx512vl) |
           flag(ecx, 1, Feature::avx512vbmi) | flag(ecx, 6, Feature::avx512vbmi2) |
           flag(ecx, 12, Feature::avx512bitalg);
    return has;
}

// The features of this processor and its operating system, read at the
// first call.
inline FeatureSet features() noexcept {
    static const FeatureSet read = readFeatureSet();
    return read;
}

// Whether they have needs, and the names of those of needs that they lack.
template <FeatureSet needs>
bool runs() noexcept {
    return (features() & needs) == needs;
}
template <FeatureSet needs>
std::vector<std::string_view> lacks() {
    return lacking(features(), needs);
}

// The kernel whose functions are compiled for needs.
template <FeatureSet needs>
constexpr Kernel kernel(std::string_view name, MakeEncoder* makeEncoder, MakeDecoder* makeDecoder) noexcept {
    return {name, runs<needs>, makeEncoder, makeDecoder, lacks<needs>};
}

}  // namespace vel::kernels::x86

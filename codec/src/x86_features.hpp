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

// What each kernel needs.
inline constexpr FeatureSet avx2Needs =
    bit(Feature::ymmState) | bit(Feature::avx2) | bit(Feature::bmi1) | bit(Feature::bmi2) | bit(Feature::popcnt);
inline constexpr FeatureSet avx512Needs = bit(Feature::zmmState) | bit(Feature::avx512f) | bit(Feature::avx512bw) |
                                          bit(Feature::avx512vl) | bit(Feature::avx512vbmi) |
                                          bit(Feature::avx512vbmi2) | bit(Feature::avx512bitalg) | bit(Feature::bmi2) |
                                          bit(Feature::popcnt);
inline constexpr FeatureSet avx512bwNeeds = bit(Feature::zmmState) | bit(Feature::avx512f) | bit(Feature::avx512bw) |
                                            bit(Feature::avx512vl) | bit(Feature::bmi2) | bit(Feature::popcnt);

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

struct Features {
    FeatureSet has = 0;
    // has holds avx2Needs, avx512Needs, avx512bwNeeds.
    bool avx2 = false;
    bool avx512 = false;
    bool avx512bw = false;
};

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

inline Features readFeatures() noexcept {
    Features found;
    found.has = readFeatureSet();
    found.avx2 = (found.has & avx2Needs) == avx2Needs;
    found.avx512 = (found.has & avx512Needs) == avx512Needs;
    found.avx512bw = (found.has & avx512bwNeeds) == avx512bwNeeds;
    return found;
}

// The features, read at the first call.
inline const Features& features() noexcept {
    static const Features read = readFeatures();
    return read;
}

}  // namespace vel::kernels::x86

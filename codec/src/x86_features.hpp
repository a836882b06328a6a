// What an x86-64 processor and its operating system run, for the runs() of
// the x86-64 kernels. Read once, with two cpuid leaves and xgetbv: in a
// virtual machine every cpuid is a trip to the hypervisor, some 10
// microseconds, and a one-line message takes well under a millisecond (the
// compiler's __builtin_cpu_init asks for many more leaves).
//
// The operating system's part is the same on Linux and Windows: it enables
// the saving of the vector registers in XCR0 and says so by OSXSAVE, and a
// vector kernel runs only where XCR0 shows the state of its registers
// (Windows 7 SP1 and later for AVX, Windows 10 for AVX-512).
#pragma once

#include <cpuid.h>

#include <cstdint>

namespace vel::kernels::x86 {

struct Features {
    // AVX2 with BMI1, BMI2 and POPCNT, and the YMM state saved.
    bool avx2 = false;
    // AVX-512 F, BW, VL, VBMI, VBMI2 and BITALG with BMI2 and POPCNT, and
    // the opmask and ZMM state saved.
    bool avx512 = false;
};

inline Features readFeatures() noexcept {
    const auto bit = [](unsigned reg, unsigned n) { return (reg >> n & 1U) != 0; };
    Features found;
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    // No need to ask for the highest leaf first: a processor with AVX has
    // XSAVE and so leaf 0xD, beyond leaf 7.
    __cpuid(1, eax, ebx, ecx, edx);
    const bool popcnt = bit(ecx, 23);
    if (!bit(ecx, 27) || !bit(ecx, 28)) {  // OSXSAVE, AVX
        return found;
    }
    unsigned xcr0 = 0;
    unsigned xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    const bool ymmSaved = (xcr0 & 0x6U) == 0x6U;                // SSE and AVX state
    const bool zmmSaved = ymmSaved && (xcr0 & 0xE0U) == 0xE0U;  // opmask, ZMM 0-15 upper halves, ZMM 16-31
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    const bool bmi = bit(ebx, 3);
    const bool bmi2 = bit(ebx, 8);
    found.avx2 = ymmSaved && bit(ebx, 5) && bmi && bmi2 && popcnt;
    found.avx512 = zmmSaved && bit(ebx, 16) && bit(ebx, 30) && bit(ebx, 31)  // F, BW, VL
                   && bit(ecx, 1) && bit(ecx, 6) && bit(ecx, 12)             // VBMI, VBMI2, BITALG
                   && bmi2 && popcnt;
    return found;
}

// The features, read at the first call.
inline const Features& features() noexcept {
    static const Features read = readFeatures();
    return read;
}

}  // namespace vel::kernels::x86

// The codec driven by the programs: the kernel they use, and the one loop
// that decodes standard input (velunpack, and velcrack with shift 0).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cli/io.hpp"

namespace coding {

// The name of the environment variable that names the kernel to use (as
// vel::EncoderSettings::kernel does); unset or empty: the fastest that runs
// here.
inline constexpr const char* kernelVariable = "VEL_KERNEL";

// The kernel that the environment names. When it names one that is not
// built in or does not run here, writes "program: VEL_KERNEL: " and the
// kernelRefusal of it to standard error and ends the process with status 2.
std::string kernelFromEnvironment(std::string_view program);

// Why the kernel name is refused: that it "is not built into this program",
// or that it "is built in but does not run on this processor" and, where
// lacks names them, the features it "needs" that this processor lacks;
// then the "kernels that run here". For example:
//   kernel "avx512" is built in but does not run on this processor: it needs
//   AVX512-VBMI, AVX512-VBMI2 and AVX512-BITALG; kernels that run here:
//   avx512bw, avx2, portable, plain
std::string kernelRefusal(std::string_view name, bool built, std::span<const std::string_view> lacks,
                          std::span<const std::string_view> running);

// Reads all of standard input and appends its text decoded with shift to
// out. A read error or lack of memory is reported under the program's name;
// the result is then false.
bool decodeStandardInput(std::string_view program, std::int64_t shift, std::string_view kernel, cli::OutputBuffer& out);

}  // namespace coding

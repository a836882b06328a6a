// The codec driven by the programs: the kernel they use, and the one loop
// that decodes standard input (velunpack, and velcrack with shift 0).
#pragma once

#include <cstdint>
#include <string_view>

#include "cli/io.hpp"

namespace coding {

// The name of the environment variable that names the kernel to use (as
// vel::EncoderSettings::kernel does); unset or empty: the fastest that runs
// here.
inline constexpr const char* kernelVariable = "VEL_KERNEL";

// The kernel that the environment names. When it names one that is not
// built in or does not run here, writes "program: VEL_KERNEL: kernel "NAME"
// is not built in or does not run here" to standard error and ends the
// process with status 2.
std::string kernelFromEnvironment(std::string_view program);

// Reads all of standard input and appends its text decoded with shift to
// out. A read error or lack of memory is reported under the program's name;
// the result is then false.
bool decodeStandardInput(std::string_view program, std::int64_t shift, std::string_view kernel, cli::OutputBuffer& out);

}  // namespace coding

// The codec driven by the programs: their coders, made with the kernel that
// VEL_KERNEL names, and the one loop that decodes standard input
// (velunpack, and velcrack with shift 0).
#pragma once

#include <cstdint>
#include <string_view>

#include "cli/io.hpp"
#include "vel/codec.hpp"

namespace programs {

// The coder for settings, with the kernel that the library takes from
// VEL_KERNEL. When the library refuses that kernel (not built in, or not
// run by this processor), writes the program's name, ": " and the
// library's own words to standard error and ends the process with status
// 2, before anything is read or written.
vel::Encoder makeEncoder(std::string_view program, const vel::EncoderSettings& settings);
vel::Decoder makeDecoder(std::string_view program, const vel::DecoderSettings& settings);

// Reads all of standard input and appends its text decoded with shift to
// out. A read error or lack of memory is reported under the program's name;
// the result is then false.
bool decodeStandardInput(std::string_view program, std::int64_t shift, cli::OutputBuffer& out);

}  // namespace programs

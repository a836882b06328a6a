// Decoding standard input with shift 0, the one reading from which every
// other shift follows.
#pragma once

#include <string_view>

#include "cli/io.hpp"

namespace velcrack {

// Reads all of standard input and appends its text under shift 0 to out, as
// velunpack -s 0 decodes it. A read error or lack of memory is reported
// under the program's name; the result is then false.
bool decodeStandardInput(std::string_view program, cli::OutputBuffer& out);

}  // namespace velcrack

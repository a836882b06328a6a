// The options and usage texts of velpack, velunpack and velcrack, which
// the page shares.
#pragma once

#include <cstdint>

#include "cli/options.hpp"
#include "cli/usage.hpp"

namespace programs {

struct EncoderOptions {
    std::int64_t shift = 0;
    std::int64_t groupSize = 0;
    std::int64_t lineSize = 0;
};

struct DecoderOptions {
    std::int64_t shift = 0;
};

struct CrackerOptions {
    std::int64_t count = 3;
};

// Registers -s, -g and -l, in that order, bound to values.
cli::OptionSet registerEncoderOptions(EncoderOptions& values);
// Registers -s, bound to values.
cli::OptionSet registerDecoderOptions(DecoderOptions& values);
// Registers -n, bound to values.
cli::OptionSet registerCrackerOptions(CrackerOptions& values);

extern const cli::ProgramText encoderText;
extern const cli::ProgramText decoderText;
extern const cli::ProgramText crackerText;

}  // namespace programs

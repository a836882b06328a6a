// The options and usage texts of velpack, velunpack and velcrack, which
// the page shares.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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
    std::string language = "en";
};

// Registers -s, -g and -l, in that order, bound to values.
cli::OptionSet registerEncoderOptions(EncoderOptions& values);
// Registers -s, bound to values.
cli::OptionSet registerDecoderOptions(DecoderOptions& values);
// Registers -n and -lang, bound to values; -lang takes one of languages.
cli::OptionSet registerCrackerOptions(CrackerOptions& values, std::span<const std::string_view> languages);

extern const cli::ProgramText encoderText;
extern const cli::ProgramText decoderText;
extern const cli::ProgramText crackerText;

}  // namespace programs

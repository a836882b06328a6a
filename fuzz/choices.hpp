// Choices that the fuzz targets take from their input: option values with
// their extremes, the sizes of the pieces in which input is fed, and how a
// failed check is reported.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// A shift: any 64-bit value, with the extremes and small values likely.
std::int64_t chooseShift(FuzzedDataProvider& data);

// A group or line size: mostly small, sometimes zero, negative or extreme.
std::int64_t chooseLayoutSize(FuzzedDataProvider& data);

// The sizes of the pieces in which input is fed (cycled): mostly small, so
// that characters and pairs are cut everywhere, sometimes large enough to
// cross the cores' internal passes.
std::vector<std::size_t> choosePieces(FuzzedDataProvider& data);

// The rest of the input as text, sometimes repeated to reach sizes that
// small inputs do not.
std::string chooseText(FuzzedDataProvider& data);

// Writes what went wrong, with the input shown escaped, and aborts, which
// libFuzzer reports as a crash and saves the input.
[[noreturn]] void fail(const std::string& what, const std::string& input);

// Shows bytes as a C string literal body (printable ASCII as is).
std::string escaped(const std::string& bytes);

}  // namespace fuzz

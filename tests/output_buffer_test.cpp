#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>

#include "cli/io.hpp"

namespace {

// A byte that differs from its neighbours and from page to page.
char patternAt(std::size_t i) {
    return static_cast<char>((i * 131) ^ (i >> 12));
}

void append(cli::OutputBuffer& out, std::size_t count) {
    ASSERT_TRUE(out.reserveMore(count));
    ASSERT_GE(out.capacity() - out.size(), count);
    for (std::size_t i = out.size(); i < out.size() + count; ++i) {
        out.data()[i] = patternAt(i);
    }
    out.resize(out.size() + count);
}

void expectPattern(const cli::OutputBuffer& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out.data()[i] != patternAt(i)) {
            FAIL() << "byte " << i << " of " << out.size() << " lost";
        }
    }
}

// Growing from a few bytes to tens of MiB in steps of every size: from the
// small blocks to a mapping of its own, then by moving it to larger places.
// Every byte written stays where it was.
TEST(OutputBuffer, KeepsItsContentsAsItGrows) {
    cli::OutputBuffer out;
    for (const std::size_t step : {std::size_t{1}, std::size_t{100}, std::size_t{4096}, std::size_t{70000},
                                   std::size_t{300000}, std::size_t{3} << 20, std::size_t{1}, std::size_t{20} << 20}) {
        append(out, step);
        expectPattern(out);
    }
}

#if defined(__linux__)
// A large block sits on a 2 MiB boundary and ends on one, however it was
// reached, so that the kernel can back it with huge pages throughout.
TEST(OutputBuffer, LargeBlocksLieOnHugePageBoundaries) {
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    cli::OutputBuffer out;
    append(out, 200000);
    for (int i = 0; i < 6; ++i) {
        append(out, out.capacity() - out.size() + 12345);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(out.data()) % hugePage, 0U) << "after " << out.size() << " bytes";
        EXPECT_EQ(out.capacity() % hugePage, 0U);
    }
    expectPattern(out);
}
#endif

// A request that cannot be met leaves the buffer as it was: more than
// memory holds (on a 64-bit system), more than a quarter of the address
// space, and sizes whose sums would wrap.
TEST(OutputBuffer, RefusedGrowthKeepsTheContents) {
    constexpr std::size_t max = std::numeric_limits<std::size_t>::max();
    constexpr std::size_t quarter = max / 4;
    cli::OutputBuffer out;
    append(out, std::size_t{3} << 20);
    const std::size_t capacity = out.capacity();
    for (const std::size_t extra :
         {sizeof(std::size_t) >= 8 ? max / 8 : quarter, quarter - out.size() + 1, quarter, max - out.size() + 1, max}) {
        EXPECT_FALSE(out.reserveMore(extra)) << extra;
    }
    EXPECT_EQ(out.capacity(), capacity);
    expectPattern(out);
    append(out, 1000);
    expectPattern(out);
}

// The size of a result worked out from the size of a file may be beyond
// what the address space holds (a 32-bit system): it is not cut down to a
// wrong size.
TEST(OutputBuffer, ReservesForAResultOnlyWhatFits) {
    cli::OutputBuffer out;
    out.reserveForResult(std::numeric_limits<std::uint64_t>::max());
    if constexpr (sizeof(std::size_t) < sizeof(std::uint64_t)) {
        out.reserveForResult(std::uint64_t{std::numeric_limits<std::size_t>::max()} + 1000);
    }
    EXPECT_EQ(out.capacity(), 0U);
    out.reserveForResult(5000);
    EXPECT_GE(out.capacity(), 5000U);
}

}  // namespace

// What differs from one operating system to another, each behind a small
// function: the path of the running program, and the memory of large
// output blocks.
#pragma once

#include <cstddef>
#include <string>

namespace cli::platform {

// The path of the running program, or an empty text when the system cannot
// tell (or the path is unusually long).
std::string runningProgramPath();

// Where the system can grow a block of memory without copying it (Linux:
// anonymous memory grown by mremap), blocks of at least largeBlockFrom()
// bytes are such memory, in whole multiples of largeBlockUnit() bytes
// (a huge page), on a boundary of that unit and backed by huge pages where
// the kernel allows. Elsewhere both are 0: every block comes from malloc.
std::size_t largeBlockFrom() noexcept;
std::size_t largeBlockUnit() noexcept;

// A new large block of size bytes (a multiple of largeBlockUnit()), or
// nullptr when there is no memory for it.
void* mapLargeBlock(std::size_t size) noexcept;

// The block grown from size to newSize bytes, its contents kept; it may have
// moved. nullptr when there is no memory for it: the block stays as it was.
void* growLargeBlock(void* block, std::size_t size, std::size_t newSize) noexcept;

void unmapLargeBlock(void* block, std::size_t size) noexcept;

}  // namespace cli::platform

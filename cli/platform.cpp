#include "platform.hpp"

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__)
// sys/types.h first, as sys/sysctl.h requires.
#include <sys/types.h>

#include <sys/sysctl.h>
#elif defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#elif defined(__NetBSD__)
#include <unistd.h>
#endif

namespace cli::platform {

#if defined(__linux__) || defined(__NetBSD__)
namespace {

// The target of the symbolic link that the system keeps for the program.
std::string linkTarget(const char* link) {
    std::string path(4096, '\0');
    const ssize_t length = readlink(link, path.data(), path.size());
    path.resize(length > 0 && static_cast<std::size_t>(length) < path.size() ? static_cast<std::size_t>(length) : 0);
    return path;
}

}  // namespace
#endif

std::string runningProgramPath() {
#if defined(_WIN32)
    std::string path(MAX_PATH, '\0');
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length < path.size() ? length : 0);
    return path;
#elif defined(__APPLE__)
    std::uint32_t size = 0;
    static_cast<void>(_NSGetExecutablePath(nullptr, &size));  // only sets the size
    std::string path(size, '\0');
    if (size == 0 || _NSGetExecutablePath(path.data(), &size) != 0) {
        return {};
    }
    path.resize(std::strlen(path.c_str()));
    return path;
#elif defined(__FreeBSD__) || defined(__DragonFly__)
    // Unlike /proc/curproc/file, this needs no procfs mounted.
    int name[] = {CTL_KERN, KERN_PROC, KERN_PROC_PATHNAME, -1};
    std::size_t size = 0;
    if (sysctl(name, 4, nullptr, &size, nullptr, 0) != 0 || size == 0) {
        return {};
    }
    std::string path(size, '\0');
    if (sysctl(name, 4, path.data(), &size, nullptr, 0) != 0) {
        return {};
    }
    path.resize(std::strlen(path.c_str()));
    return path;
#elif defined(__linux__)
    return linkTarget("/proc/self/exe");
#elif defined(__NetBSD__)
    return linkTarget("/proc/curproc/exe");
#else
    return {};
#endif
}

#if defined(__linux__)
namespace {

// Blocks from this size on are mappings of their own, in whole huge pages:
// a huge page is cleared faster than its 512 small pages are faulted in one
// by one, and a result that gets this far from a pipe (where nothing says
// how large it will be) is likely to grow much further.
constexpr std::size_t mappedFrom = std::size_t{256} << 10;
constexpr std::size_t hugePage = std::size_t{2} << 20;

// size bytes (a multiple of hugePage) of anonymous memory on a huge-page
// boundary, or MAP_FAILED. Older kernels place a mapping anywhere, and a
// huge page can only sit on such a boundary: an unaligned block would be
// faulted in with small pages at both ends.
void* mapAligned(std::size_t size, int protection) noexcept {
    // cppcheck-suppress invalidFunctionArg ; -1 is the descriptor of anonymous memory
    void* mapped = mmap(nullptr, size + hugePage, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return MAP_FAILED;
    }
    char* const start = static_cast<char*>(mapped);
    const std::size_t skip = (hugePage - reinterpret_cast<std::uintptr_t>(start) % hugePage) % hugePage;
    if (skip > 0) {
        munmap(start, skip);
    }
    munmap(start + skip + size, hugePage - skip);
    return start + skip;
}

// Moves the block (size bytes, a mapping of its own) to an aligned place of
// capacity bytes; its pages move without being copied. MAP_FAILED when
// there is no room.
void* remapAligned(void* block, std::size_t size, std::size_t capacity) noexcept {
    void* place = mapAligned(capacity, PROT_NONE);
    if (place == MAP_FAILED) {
        return MAP_FAILED;
    }
    void* moved = mremap(block, size, capacity, MREMAP_MAYMOVE | MREMAP_FIXED, place);
    if (moved == MAP_FAILED) {
        munmap(place, capacity);
    }
    return moved;
}

// The block that a call above made, with the hint for huge pages given
// before its first byte is written (a page touched without it is a small
// one, and so are the rest of its 2 MiB); nullptr when the call failed.
void* withHugePages(void* block, std::size_t size) noexcept {
    if (block == MAP_FAILED) {
        return nullptr;
    }
#ifdef MADV_HUGEPAGE
    static_cast<void>(madvise(block, size, MADV_HUGEPAGE));
#endif
    return block;
}

}  // namespace

std::size_t largeBlockFrom() noexcept {
    return mappedFrom;
}

std::size_t largeBlockUnit() noexcept {
    return hugePage;
}

void* mapLargeBlock(std::size_t size) noexcept {
    return withHugePages(mapAligned(size, PROT_READ | PROT_WRITE), size);
}

void* growLargeBlock(void* block, std::size_t size, std::size_t newSize) noexcept {
    return withHugePages(remapAligned(block, size, newSize), newSize);
}

void unmapLargeBlock(void* block, std::size_t size) noexcept {
    munmap(block, size);
}

#else

std::size_t largeBlockFrom() noexcept {
    return 0;
}

std::size_t largeBlockUnit() noexcept {
    return 0;
}

void* mapLargeBlock(std::size_t /*size*/) noexcept {
    return nullptr;
}

void* growLargeBlock(void* /*block*/, std::size_t /*size*/, std::size_t /*newSize*/) noexcept {
    return nullptr;
}

void unmapLargeBlock(void* /*block*/, std::size_t /*size*/) noexcept {}

#endif

}  // namespace cli::platform

// A library to preload into a program (LD_PRELOAD) that makes its memory
// allocations fail: malloc, calloc and realloc, counted from the first call
// in the process, fail with ENOMEM from the Nth on (running out), or the
// Nth alone. Set by environment variables, all optional:
//   VEL_FAULT_MEMORY_FAIL_AT=N   the Nth allocation fails (0 or unset: none)...
//   VEL_FAULT_MEMORY_ONLY=1      ... and only it, not every one after it too
//   VEL_FAULT_MEMORY_UNTIL_FREE=1 ... until a block is freed after the first
//                                failure: memory runs out, and what is given
//                                back can be had again
//   VEL_FAULT_MEMORY_ALSO=K      the Kth allocation fails as well
//   VEL_FAULT_MEMORY_REPORT=PATH at exit, the number of allocations there
// The allocations themselves are left to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using MallocFunction = void* (*)(size_t);
using CallocFunction = void* (*)(size_t, size_t);
using ReallocFunction = void* (*)(void*, size_t);
using FreeFunction = void (*)(void*);

MallocFunction nextMalloc = nullptr;
CallocFunction nextCalloc = nullptr;
ReallocFunction nextRealloc = nullptr;
FreeFunction nextFree = nullptr;

// While dlsym finds the C library's functions it may allocate itself: from
// here, never freed.
bool resolving = false;
alignas(std::max_align_t) char early[16384];
size_t earlyUsed = 0;

bool settingsRead = false;
unsigned long failAt = 0;
bool only = false;
unsigned long alsoAt = 0;
bool untilFree = false;
bool failing = false;  // from failAt on, until a block is freed where untilFree
const char* report = nullptr;
unsigned long calls = 0;

void* earlyAllocation(size_t size) {
    size = (size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    if (size > sizeof early - earlyUsed) {
        return nullptr;
    }
    void* block = early + earlyUsed;
    earlyUsed += size;
    return block;
}

bool isEarly(const void* block) {
    const char* const byte = static_cast<const char*>(block);
    return byte >= early && byte < early + sizeof early;
}

template <class Function>
Function next(const char* name) {
    // A pointer to function from dlsym is how POSIX finds the next definition.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool resolved() {
    if (nextFree != nullptr) {
        return true;
    }
    if (resolving) {
        return false;
    }
    resolving = true;
    nextMalloc = next<MallocFunction>("malloc");
    nextCalloc = next<CallocFunction>("calloc");
    nextRealloc = next<ReallocFunction>("realloc");
    nextFree = next<FreeFunction>("free");
    resolving = false;
    return nextFree != nullptr;
}

// Counts an allocation; true when it is to fail.
bool failsNow() {
    if (!settingsRead) {
        settingsRead = true;
        const char* at = std::getenv("VEL_FAULT_MEMORY_FAIL_AT");
        failAt = at != nullptr ? std::strtoul(at, nullptr, 10) : 0;
        const char* onlyThis = std::getenv("VEL_FAULT_MEMORY_ONLY");
        only = onlyThis != nullptr && std::strcmp(onlyThis, "1") == 0;
        const char* freeEnds = std::getenv("VEL_FAULT_MEMORY_UNTIL_FREE");
        untilFree = freeEnds != nullptr && std::strcmp(freeEnds, "1") == 0;
        const char* also = std::getenv("VEL_FAULT_MEMORY_ALSO");
        alsoAt = also != nullptr ? std::strtoul(also, nullptr, 10) : 0;
        report = std::getenv("VEL_FAULT_MEMORY_REPORT");
    }
    ++calls;
    if (calls == failAt) {
        failing = true;
    }
    const bool fails = calls == alsoAt || (only ? calls == failAt : failing);
    if (fails) {
        errno = ENOMEM;
    }
    return fails;
}

struct ReportAtExit {
    ReportAtExit() = default;
    ReportAtExit(const ReportAtExit&) = delete;
    ReportAtExit& operator=(const ReportAtExit&) = delete;
    ~ReportAtExit() {
        if (report == nullptr) {
            return;
        }
        const int fd = open(report, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            return;
        }
        char line[64];
        const int size = std::snprintf(line, sizeof line, "%lu\n", calls);
        if (size > 0) {
            static_cast<void>(::write(fd, line, static_cast<size_t>(size)));
        }
        ::close(fd);
    }
};
const ReportAtExit reportAtExit;

}  // namespace

extern "C" {

// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
void* malloc(size_t size) {
    if (!resolved()) {
        return earlyAllocation(size);
    }
    return failsNow() ? nullptr : nextMalloc(size);
}

void* calloc(size_t count, size_t size) {
    if (!resolved()) {
        return size == 0 || count <= sizeof early / size ? earlyAllocation(count * size) : nullptr;
    }
    return failsNow() ? nullptr : nextCalloc(count, size);
}

void* realloc(void* block, size_t size) {
    if (!resolved() || isEarly(block)) {
        void* moved = malloc(size);
        if (moved != nullptr && block != nullptr) {
            const size_t left = static_cast<size_t>(early + sizeof early - static_cast<char*>(block));
            std::memcpy(moved, block, size < left ? size : left);
        }
        return moved;
    }
    return failsNow() ? nullptr : nextRealloc(block, size);
}

void free(void* block) {
    if (block != nullptr && !isEarly(block) && resolved()) {
        nextFree(block);
        if (untilFree) {
            failing = false;
        }
    }
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)

}  // extern "C"

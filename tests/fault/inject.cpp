// A library to preload into a program (LD_PRELOAD) that makes its standard
// input and output misbehave as real ones can: reads and writes that move
// fewer bytes than asked, fail with EINTR or EAGAIN, writes that fail for
// good once a number of bytes has gone out, and a close of standard output
// that fails. Set by environment variables, all optional:
//   VEL_FAULT_SEED=N         the random faults, reproducible for each N
//   VEL_FAULT_RANDOM=1       short counts, EINTR and EAGAIN at random on fd 0 and 1
//   VEL_FAULT_WRITE_LIMIT=N  the writes to fd 1 after N bytes fail ...
//   VEL_FAULT_WRITE_ERROR=E  ... with errno E (default ENOSPC)
//   VEL_FAULT_CLOSE_ERROR=E  close(1) closes and then fails with errno E
//   VEL_FAULT_REPORT=PATH    at exit, "reads writes closes faults" there: the
//                            calls seen on fd 0, on fd 1, of close(1), and the
//                            faults made
// Only the C library is used: the program may be short of everything else.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t);
using CloseFunction = int (*)(int);

struct Settings {
    bool loaded = false;
    ReadFunction read = nullptr;  // the functions of the C library
    WriteFunction write = nullptr;
    CloseFunction close = nullptr;
    bool random = false;
    std::uint64_t state = 0;
    bool limited = false;
    std::uint64_t writeLimit = 0;
    int writeError = ENOSPC;
    int closeError = 0;
    const char* report = nullptr;
};

Settings settings;
std::uint64_t written = 0;
unsigned long reads = 0;
unsigned long writes = 0;
unsigned long closes = 0;
unsigned long faults = 0;

std::uint64_t number(const char* name, std::uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : otherwise;
}

template <class Function>
Function real(const char* name) {
    // A pointer to function from dlsym is how POSIX finds the next definition.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

Settings& load() {
    if (!settings.loaded) {
        settings.loaded = true;
        settings.read = real<ReadFunction>("read");
        settings.write = real<WriteFunction>("write");
        settings.close = real<CloseFunction>("close");
        settings.random = number("VEL_FAULT_RANDOM", 0) != 0;
        settings.state = number("VEL_FAULT_SEED", 1) * 0x9e3779b97f4a7c15ULL + 1;
        settings.limited = std::getenv("VEL_FAULT_WRITE_LIMIT") != nullptr;
        settings.writeLimit = number("VEL_FAULT_WRITE_LIMIT", 0);
        settings.writeError = static_cast<int>(number("VEL_FAULT_WRITE_ERROR", ENOSPC));
        settings.closeError = static_cast<int>(number("VEL_FAULT_CLOSE_ERROR", 0));
        settings.report = std::getenv("VEL_FAULT_REPORT");
    }
    return settings;
}

// splitmix64
std::uint64_t nextRandom() {
    std::uint64_t z = (settings.state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31U);
}

// A random fault for a transfer of size bytes: 0 and the size to pass on,
// or the errno to fail with.
int randomFault(size_t& size) {
    if (!load().random || size == 0) {
        return 0;
    }
    const std::uint64_t draw = nextRandom();
    switch (draw % 8) {
        case 0:
            ++faults;
            return EINTR;
        case 1:
            ++faults;
            return EAGAIN;
        case 2:
        case 3: {
            ++faults;
            // Now and then only a few bytes, else anything up to the size.
            const std::uint64_t most = (draw >> 8U) % 4 == 0 && size > 16 ? 16 : size;
            size = static_cast<size_t>(1 + (draw >> 16U) % most);
            return 0;
        }
        default:
            return 0;
    }
}

void writeReport() {
    if (load().report == nullptr) {
        return;
    }
    const int fd = open(settings.report, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    char line[128];
    const int size = std::snprintf(line, sizeof line, "%lu %lu %lu %lu\n", reads, writes, closes, faults);
    if (size > 0) {
        static_cast<void>(settings.write(fd, line, static_cast<size_t>(size)));
    }
    settings.close(fd);
}

struct ReportAtExit {
    ReportAtExit() = default;
    ReportAtExit(const ReportAtExit&) = delete;
    ReportAtExit& operator=(const ReportAtExit&) = delete;
    ~ReportAtExit() { writeReport(); }
};
const ReportAtExit reportAtExit;

}  // namespace

extern "C" {

// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
ssize_t read(int fd, void* buffer, size_t size) {
    const ReadFunction next = load().read;
    if (fd == 0) {
        ++reads;
        if (const int error = randomFault(size)) {
            errno = error;
            return -1;
        }
    }
    return next(fd, buffer, size);
}

ssize_t write(int fd, const void* data, size_t size) {
    const WriteFunction next = load().write;
    if (fd != 1) {
        return next(fd, data, size);
    }
    ++writes;
    if (const int error = randomFault(size)) {
        errno = error;
        return -1;
    }
    if (settings.limited && size > 0) {
        if (written >= settings.writeLimit) {
            ++faults;
            errno = settings.writeError;
            return -1;
        }
        if (size > settings.writeLimit - written) {
            size = static_cast<size_t>(settings.writeLimit - written);
        }
    }
    const ssize_t count = next(fd, data, size);
    if (count > 0) {
        written += static_cast<std::uint64_t>(count);
    }
    return count;
}

int close(int fd) {
    const CloseFunction next = load().close;
    if (fd != 1) {
        return next(fd);
    }
    ++closes;
    const int result = next(fd);
    if (load().closeError != 0 && result == 0) {
        // The descriptor is gone, as after a real failure of close on Linux.
        ++faults;
        errno = load().closeError;
        return -1;
    }
    return result;
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)

}  // extern "C"

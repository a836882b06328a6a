// velfloor: the least that a program of this kind can do. It reads standard
// input to its end in pieces of 128 KiB into a static buffer and, as the
// input arrives, fills a result of the given size with copies of the input
// bytes (memcpy), held whole in anonymous memory backed by huge pages, then
// writes the result to standard output in one go. No cipher work at all: its
// time is the floor against which velpack and velunpack are measured.
//
//     velfloor RESULT_BYTES INPUT_BYTES < input > output
//
// The result grows in proportion to the input read, RESULT_BYTES in all
// when INPUT_BYTES have been read. When standard input is a regular file the
// whole result is mapped at once (pages that are never touched cost
// nothing); from a pipe it starts at 2 MiB and doubles by mremap, which
// moves the pages without copying them (on Linux; elsewhere by a copy).
// Either way the mapping starts on a
// 2 MiB boundary and is a whole number of huge pages long: a huge page can
// only sit at such an address, so an unaligned mapping is faulted in with
// small pages at both ends. The other ways tried, measured and left (see
// the README): MAP_POPULATE (slower: the pages are cleared long before they
// are filled, and they leave the cache), other read sizes, and small pages.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large enough that system calls cost little, small enough that a piece is
// still in the cache when it is used.
constexpr std::size_t readSize = std::size_t{1} << 17;
constexpr std::size_t hugePage = std::size_t{1} << 21;

alignas(4096) char buffer[readSize];

[[noreturn]] void fail(const char* what) {
    static_cast<void>(std::fprintf(stderr, "velfloor: %s: %s\n", what, std::strerror(errno)));
    std::exit(1);
}

struct Result {
    char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

// size bytes of address space on a huge-page boundary; size is a multiple of
// hugePage.
char* mapAligned(std::size_t size, int protection) {
    // cppcheck-suppress invalidFunctionArg ; -1 is the descriptor of anonymous memory
    void* p = mmap(nullptr, size + hugePage, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        fail("mmap");
    }
    char* const start = static_cast<char*>(p);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(start);
    char* const aligned = start + ((hugePage - at % hugePage) % hugePage);
    if (aligned > start) {
        munmap(start, static_cast<std::size_t>(aligned - start));
    }
    munmap(aligned + size, static_cast<std::size_t>(start + hugePage - aligned));
    return aligned;
}

void grow(Result& result, std::size_t wanted) {
    if (wanted <= result.capacity) {
        return;
    }
    std::size_t capacity = std::max({wanted, 2 * result.capacity, hugePage});
    capacity = (capacity + hugePage - 1) / hugePage * hugePage;
    char* data = nullptr;
    if (result.data == nullptr) {
        data = mapAligned(capacity, PROT_READ | PROT_WRITE);
    } else {
#ifdef __linux__
        // The pages move to an aligned place held for them.
        char* const place = mapAligned(capacity, PROT_NONE);
        void* p = mremap(result.data, result.capacity, capacity, MREMAP_MAYMOVE | MREMAP_FIXED, place);
        if (p == MAP_FAILED) {
            fail("mremap");
        }
        data = static_cast<char*>(p);
#else
        // No mremap: the result is copied.
        data = mapAligned(capacity, PROT_READ | PROT_WRITE);
        std::memcpy(data, result.data, result.size);
        munmap(result.data, result.capacity);
#endif
    }
#ifdef MADV_HUGEPAGE
    static_cast<void>(madvise(data, capacity, MADV_HUGEPAGE));
#endif
    result.data = data;
    result.capacity = capacity;
}

// Appends count bytes, copies of the piece over and over.
void fill(Result& result, const char* piece, std::size_t pieceSize, std::size_t count) {
    grow(result, result.size + count);
    while (count > 0) {
        const std::size_t take = std::min(count, pieceSize);
        std::memcpy(result.data + result.size, piece, take);
        result.size += take;
        count -= take;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        static_cast<void>(std::fprintf(stderr, "usage: velfloor RESULT_BYTES INPUT_BYTES < input > output\n"));
        return 2;
    }
    const std::uint64_t resultBytes = std::strtoull(argv[1], nullptr, 10);
    const std::uint64_t inputBytes = std::max<std::uint64_t>(1, std::strtoull(argv[2], nullptr, 10));

    Result result;
    struct stat status {};
    if (fstat(0, &status) == 0 && S_ISREG(status.st_mode)) {
        grow(result, resultBytes);
    }
    std::uint64_t read = 0;
    std::size_t lastPiece = 0;
    for (;;) {
        const ssize_t count = ::read(0, buffer, readSize);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("read");
        }
        if (count == 0) {
            break;
        }
        lastPiece = static_cast<std::size_t>(count);
        read += lastPiece;
        const std::uint64_t due = std::min(
            resultBytes, static_cast<std::uint64_t>(static_cast<long double>(read) * resultBytes / inputBytes));
        if (due > result.size) {
            fill(result, buffer, lastPiece, due - result.size);
        }
    }
    if (resultBytes > result.size) {
        if (lastPiece == 0) {
            std::memset(buffer, '\n', readSize);
            lastPiece = readSize;
        }
        fill(result, buffer, lastPiece, resultBytes - result.size);
    }
    for (std::size_t at = 0; at < result.size;) {
        const ssize_t written = write(1, result.data + at, result.size - at);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write");
        }
        at += static_cast<std::size_t>(written);
    }
    return 0;
}

// velfloor: the least that a program of this kind can do. It reads standard
// input to its end in large pieces and, as the input arrives, fills a result
// of the given size with copies of the input bytes, held whole in anonymous
// memory (huge pages where the kernel allows; grown by mremap when standard
// input is a pipe, mapped at once when it is a regular file), then writes
// the result to standard output in one go. No cipher work at all: its time is
// the floor against which velpack and velunpack are measured.
//
//     velfloor RESULT_BYTES INPUT_BYTES < input > output
//
// The result grows in proportion to the input read, RESULT_BYTES in all
// when INPUT_BYTES have been read.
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

[[noreturn]] void fail(const char* what) {
    static_cast<void>(std::fprintf(stderr, "velfloor: %s: %s\n", what, std::strerror(errno)));
    std::exit(1);
}

struct Result {
    char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

void* mapAnonymous(std::size_t size) {
    // cppcheck-suppress invalidFunctionArg ; -1 is the descriptor of anonymous memory
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        fail("mmap");
    }
    return p;
}

void grow(Result& result, std::size_t wanted) {
    if (wanted <= result.capacity) {
        return;
    }
    const std::size_t capacity = std::max({wanted, 2 * result.capacity, std::size_t{1} << 21});
    void* p = result.data == nullptr ? mapAnonymous(capacity)
                                     : mremap(result.data, result.capacity, capacity, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) {
        fail("mremap");
    }
    static_cast<void>(madvise(p, capacity, MADV_HUGEPAGE));
    result.data = static_cast<char*>(p);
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
    char* const buffer = static_cast<char*>(mapAnonymous(readSize));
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

#include "cli/io.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "platform.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace cli {
namespace {

#ifdef _WIN32
// The Windows C runtime moves at most an unsigned int per call.
constexpr std::size_t maxTransfer = 1U << 30U;
std::ptrdiff_t readSome(int fd, void* buffer, std::size_t size) {
    return _read(fd, buffer, static_cast<unsigned>(std::min(size, maxTransfer)));
}
std::ptrdiff_t writeSome(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min(size, maxTransfer)));
}
#else
// Linux transfers at most this much per call anyway.
constexpr std::size_t maxTransfer = 0x7ffff000;
std::ptrdiff_t readSome(int fd, void* buffer, std::size_t size) {
    return ::read(fd, buffer, std::min(size, maxTransfer));
}
std::ptrdiff_t writeSome(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, std::min(size, maxTransfer));
}
#endif

// After EAGAIN on a descriptor in non-blocking mode (a parent may share its
// pipes so): waits until it is ready and returns true, or returns false with
// errno as it was when waiting is not the answer.
bool waitUntilReady(int fd, bool forWriting) noexcept {
#ifdef _WIN32
    static_cast<void>(fd);
    static_cast<void>(forWriting);
    return false;
#else
    const int error = errno;
    if (error != EAGAIN && error != EWOULDBLOCK) {
        return false;
    }
    pollfd ready{fd, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    int count = 0;
    while ((count = poll(&ready, 1, -1)) < 0 && errno == EINTR) {
    }
    errno = error;
    // Ready, or at an end or an error that the next call will report. A
    // descriptor that poll cannot watch (POLLNVAL: some systems answer so
    // for devices) will never be ready: waiting again would spin.
    return count > 0 && (ready.revents & (ready.events | POLLHUP | POLLERR)) != 0;
#endif
}

#ifdef _WIN32
// The plain fstat of Windows holds the size of a file in 32 bits.
using FileStatus = struct _stat64;
bool standardInputStatus(FileStatus& status) noexcept {
    return _fstat64(0, &status) == 0;
}
#else
using FileStatus = struct stat;
bool standardInputStatus(FileStatus& status) noexcept {
    return fstat(0, &status) == 0;
}
#endif

bool isRegularFile(const FileStatus& status) noexcept {
    return (status.st_mode & S_IFMT) == S_IFREG;
}

// Whether the offset of standard input can be moved. Windows is asked for
// a regular file only: seeking on a pipe does not reliably fail there.
bool standardInputSeekable() noexcept {
#ifdef _WIN32
    FileStatus status{};
    return standardInputStatus(status) && isRegularFile(status);
#else
    return ::lseek(0, 0, SEEK_CUR) >= 0;
#endif
}

// Moves the offset of standard input back by count bytes; false with errno
// set on failure.
bool moveStandardInputBack(std::size_t count) noexcept {
#ifdef _WIN32
    return _lseeki64(0, -static_cast<long long>(count), SEEK_CUR) >= 0;
#else
    return ::lseek(0, -static_cast<off_t>(count), SEEK_CUR) >= 0;
#endif
}

int writeAll(int fd, std::string_view text) noexcept {
    while (!text.empty()) {
        const std::ptrdiff_t written = writeSome(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR || waitUntilReady(fd, true)) {
                continue;
            }
            return errno;
        }
        if (written == 0) {
            return EIO;  // no progress and no error: do not spin
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace

OutputBuffer::~OutputBuffer() {
    if (mapped_) {
        platform::unmapLargeBlock(data_, capacity_);
    } else {
        std::free(data_);
    }
}

bool OutputBuffer::reserveMore(std::size_t extra) noexcept {
    if (extra <= capacity_ - size_) {
        return true;
    }
    // At most a quarter of the address space: the sums and the rounding
    // below cannot wrap, on 32-bit systems too.
    constexpr std::size_t limit = std::numeric_limits<std::size_t>::max() / 4;
    if (size_ > limit || extra > limit - size_) {
        return false;
    }
    const std::size_t wanted = size_ + extra;
    return growTo(std::max(wanted, 2 * capacity_)) || growTo(wanted);
}

void OutputBuffer::reserveForResult(std::uint64_t size) noexcept {
    if (std::in_range<std::size_t>(size) && size > size_) {
        static_cast<void>(reserveMore(static_cast<std::size_t>(size) - size_));
    }
}

bool OutputBuffer::growTo(std::size_t capacity) noexcept {
    const std::size_t from = platform::largeBlockFrom();
    if (from > 0 && capacity >= from) {
        const std::size_t unit = platform::largeBlockUnit();
        capacity = (capacity + unit - 1) / unit * unit;
        void* moved =
            mapped_ ? platform::growLargeBlock(data_, capacity_, capacity) : platform::mapLargeBlock(capacity);
        if (moved == nullptr) {
            return false;
        }
        if (!mapped_) {
            if (size_ > 0) {
                std::memcpy(moved, data_, size_);
            }
            std::free(data_);
        }
        data_ = static_cast<char*>(moved);
        capacity_ = capacity;
        mapped_ = true;
        return true;
    }
    void* moved = std::realloc(data_, capacity);
    if (moved == nullptr) {
        return false;
    }
    data_ = static_cast<char*>(moved);
    capacity_ = capacity;
    return true;
}

void useBinaryStandardStreams() noexcept {
#ifdef _WIN32
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
#endif
}

std::ptrdiff_t readStandardInput(void* buffer, std::size_t size) noexcept {
    for (;;) {
        const std::ptrdiff_t count = readSome(0, buffer, size);
        if (count >= 0 || (errno != EINTR && !waitUntilReady(0, false))) {
            return count;
        }
    }
}

std::optional<std::uint64_t> standardInputFileSize() noexcept {
    FileStatus status{};
    if (!standardInputStatus(status) || !isRegularFile(status) || status.st_size < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

int writeStandardOutput(std::string_view text) noexcept {
    return writeAll(1, text);
}

int closeStandardOutput() noexcept {
#ifdef _WIN32
    return _close(1) == 0 ? 0 : errno;
#else
    return ::close(1) == 0 ? 0 : errno;
#endif
}

void writeStandardError(std::string_view text) noexcept {
    static_cast<void>(writeAll(2, text));
}

void reportFailure(std::string_view program, std::string_view what, int error) noexcept {
    // Put together without allocating, since memory may be what ran out; a
    // line too long for the buffer goes out in its parts.
    const std::string_view parts[] = {program, ": ", what, ": ", std::strerror(error), "\n"};
    std::array<char, 1024> line{};
    std::size_t size = 0;
    for (const std::string_view part : parts) {
        if (part.size() > line.size() - size) {
            for (const std::string_view each : parts) {
                writeStandardError(each);
            }
            return;
        }
        size += part.copy(line.data() + size, part.size());
    }
    writeStandardError(std::string_view(line.data(), size));
}

namespace {

// Pieces this large keep system calls few and each piece in the cache.
constexpr std::size_t largePiece = std::size_t{1} << 17;

// The read loop: hands every piece to consume until the input ends or
// consume has enough. A piece is at most firstSize bytes plus the bytes read
// before it, and at most largePiece.
bool readGrowingPieces(std::string_view program, std::size_t firstSize,
                       const std::function<Next(std::span<const unsigned char>)>& consume) {
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(largePiece);
    std::size_t pieceSize = std::min(firstSize, largePiece);
    for (;;) {
        const std::ptrdiff_t count = readStandardInput(buffer.get(), pieceSize);
        if (count < 0) {
            reportFailure(program, "error reading standard input", errno);
            return false;
        }
        if (count == 0) {
            return true;
        }
        switch (consume(std::span(buffer.get(), static_cast<std::size_t>(count)))) {
            case Next::more:
                break;
            case Next::enough:
                return true;
            case Next::outOfMemory:
                reportFailure(program, "error reading standard input", ENOMEM);
                return false;
        }
        pieceSize = std::min(pieceSize + static_cast<std::size_t>(count), largePiece);
    }
}

}  // namespace

bool readPieces(std::string_view program, const std::function<Next(std::span<const unsigned char>)>& consume) {
    return readGrowingPieces(program, largePiece, consume);
}

bool readLine(std::string_view program, const std::function<Next(std::span<const unsigned char>)>& consume) {
    // What a seekable input gives too much is put back; a pipe cannot take
    // anything back, so it is asked for little until the line proves long.
    constexpr std::size_t smallPiece = 4096;
    const bool seekable = standardInputSeekable();
    std::size_t unused = 0;  // bytes of the last piece that follow the line
    const bool read =
        readGrowingPieces(program, seekable ? largePiece : smallPiece, [&](std::span<const unsigned char> piece) {
            const auto* lineFeed = static_cast<const unsigned char*>(std::memchr(piece.data(), '\n', piece.size()));
            const std::size_t used =
                lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - piece.data()) : piece.size();
            const Next next = consume(piece.first(used));
            if (lineFeed == nullptr || next == Next::outOfMemory) {
                return next;
            }
            unused = piece.size() - used - 1;
            return Next::enough;
        });
    if (read && unused > 0 && seekable && !moveStandardInputBack(unused)) {
        reportFailure(program, "error reading standard input", errno);
        return false;
    }
    return read;
}

bool writeResult(std::string_view program, OutputBuffer& out) {
    if (!out.reserveMore(1)) {
        reportFailure(program, "error reading standard input", ENOMEM);
        return false;
    }
    *out.end() = '\n';
    out.resize(out.size() + 1);
    if (const int error = writeStandardOutput(out.view()); error != 0) {
        reportFailure(program, "error writing standard output", error);
        return false;
    }
    return true;
}

}  // namespace cli

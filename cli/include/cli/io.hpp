// Standard input and output for both programs: raw reads and writes with
// every failure reported, and the growable buffer that holds a result until
// its single write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace cli {

// A byte buffer with uninitialised spare capacity, at least doubled when it
// grows, of at most a quarter of the address space. Small blocks grow by
// realloc. Where the system allows (cli/platform.hpp in the sources), a large block is
// memory of its own, in whole huge pages and backed by them (on Linux: a
// page fault per 2 MiB of a result of hundreds of MiB instead of one per
// 4 KiB), and grown without copying.
class OutputBuffer {
public:
    OutputBuffer() = default;
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer();

    // Makes room for at least extra more bytes; false when memory runs out.
    [[nodiscard]] bool reserveMore(std::size_t extra) noexcept;
    // Makes room for size bytes in all when memory allows, a size beyond
    // the address space included; whether it does is not told.
    void reserveForResult(std::uint64_t size) noexcept;

    char* data() noexcept { return data_; }
    const char* data() const noexcept { return data_; }
    char* end() noexcept { return data_ + size_; }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    std::string_view view() const noexcept { return {data_, size_}; }
    // size must not exceed the capacity.
    void resize(std::size_t size) noexcept { size_ = size; }

private:
    [[nodiscard]] bool growTo(std::size_t capacity) noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;  // data_ is a mapping of its own, not from malloc
};

// Puts standard input, output and error in binary mode where the platform
// distinguishes text from binary (no line-end translation).
void useBinaryStandardStreams() noexcept;

// Reads up to size bytes of standard input; retries interrupted reads.
// Returns the count (0 at the end of input) or -1 with errno set.
std::ptrdiff_t readStandardInput(void* buffer, std::size_t size) noexcept;

// The size of standard input when it is a regular file.
std::optional<std::uint64_t> standardInputFileSize() noexcept;

// Writes all of text to standard output, retrying partial and interrupted
// writes. Returns 0 or the errno of the failure.
int writeStandardOutput(std::string_view text) noexcept;

// Closes standard output. Returns 0 or the errno of the failure.
int closeStandardOutput() noexcept;

// Writes text to standard error; a failure there cannot be reported.
void writeStandardError(std::string_view text) noexcept;

// Writes "program: what: reason" and a line feed to standard error.
void reportFailure(std::string_view program, std::string_view what, int error) noexcept;

// What the consumer of a piece of input wants next.
enum class Next { more, enough, outOfMemory };

// Reads standard input in pieces of a size that keeps system calls few and
// each piece in the cache, and hands every piece to consume until the input
// ends or consume has enough. A read error, or a consumer out of memory, is
// reported as "program: error reading standard input: reason"; the result
// is then false.
bool readPieces(std::string_view program, const std::function<Next(std::span<const unsigned char>)>& consume);

// Reads standard input up to its first line feed and hands the bytes before
// it to consume, piece by piece, until the line feed has come, the input
// ends or consume has enough. What follows the line feed is not used and is
// left to the next reader as far as the input allows: a seekable input is
// put back to just past the line feed; a pipe is read in pieces of 4096
// bytes, larger ones only while the line goes on, so that fewer bytes than
// the line has plus 4096 are taken past it. Failures are reported as by
// readPieces; the result is then false.
bool readLine(std::string_view program, const std::function<Next(std::span<const unsigned char>)>& consume);

// Ends the result with its line feed and writes it to standard output in
// one piece (runProgram closes it after). A failure is reported ("error
// writing standard output", or "error reading standard input" when the line
// feed finds no memory); the result is then false.
bool writeResult(std::string_view program, OutputBuffer& out);

}  // namespace cli

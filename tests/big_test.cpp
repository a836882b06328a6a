// A line of 1 GiB through a pipe, for both programs: the result is right,
// checked as it streams out without being held, and the child's peak memory
// (from wait4) stays at the size of its result plus a little, so neither
// program holds its input. Labelled "big" in CTest.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "process.hpp"
#include "reference.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define VEL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_UNDER_ASAN 1
#endif
#endif

namespace {

constexpr std::uint64_t gibibyte = std::uint64_t{1} << 30U;

// period repeated count times, then tail.
struct Repeated {
    std::string period;
    std::uint64_t count = 0;
    std::string tail;
};

std::uint64_t totalSize(const Repeated& text) {
    return text.period.size() * text.count + text.tail.size();
}

// Compares bytes as they arrive with a Repeated text, holding only a block
// of the period.
class StreamCheck {
public:
    explicit StreamCheck(const Repeated& expected) : expected_(expected) {
        while (block_.size() < std::size_t{256} * 1024) {
            block_ += expected.period;
        }
    }

    void feed(const char* data, std::size_t size) {
        const std::uint64_t repeated = expected_.period.size() * expected_.count;
        while (size > 0 && matches_) {
            std::size_t take = 0;
            const char* want = nullptr;
            if (position_ < repeated) {
                const std::size_t offset = position_ % expected_.period.size();
                take = static_cast<std::size_t>(
                    std::min<std::uint64_t>({size, block_.size() - offset, repeated - position_}));
                want = block_.data() + offset;
            } else {
                const std::uint64_t offset = position_ - repeated;
                if (offset >= expected_.tail.size()) {
                    matches_ = false;  // more than expected
                    break;
                }
                take = static_cast<std::size_t>(std::min<std::uint64_t>(size, expected_.tail.size() - offset));
                want = expected_.tail.data() + offset;
            }
            if (std::memcmp(data, want, take) != 0) {
                matches_ = false;
                break;
            }
            position_ += take;
            data += take;
            size -= take;
        }
    }

    // True when everything arrived, equal to the expected text.
    bool complete() const { return matches_ && position_ == totalSize(expected_); }
    std::uint64_t position() const { return position_; }

private:
    const Repeated& expected_;
    std::string block_;
    std::uint64_t position_ = 0;  // bytes matched so far
    bool matches_ = true;
};

struct Outcome {
    bool outputRight = false;
    std::uint64_t outputMatched = 0;
    std::string err;
    int status = -1;
    std::uint64_t peakBytes = 0;  // the child's peak resident set size
};

// Runs program with input on a pipe and its output checked against expected.
Outcome runStreaming(const std::string& program, std::vector<std::string> arguments, const Repeated& input,
                     const Repeated& expected) {
    const process::Pipe in = process::makePipe();
    const process::Pipe out = process::makePipe();
    const process::Pipe err = process::makePipe();
#ifdef F_SETPIPE_SZ
    // Larger pipes mean fewer wake-ups (Linux); the default size works too.
    static_cast<void>(fcntl(in.write, F_SETPIPE_SZ, 1 << 20));
    static_cast<void>(fcntl(out.read, F_SETPIPE_SZ, 1 << 20));
#endif

    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // This test process is small, so the child's peak, which counts from
    // the fork, is its own.
    const pid_t child = fork();
    if (child == 0) {
        dup2(in.read, 0);
        dup2(out.write, 1);
        dup2(err.write, 2);
        static_cast<void>(signal(SIGPIPE, SIG_DFL));
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(in.read);
    close(out.write);
    close(err.write);
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return {};
    }

    std::string inputBlock;
    while (inputBlock.size() < std::size_t{256} * 1024) {
        inputBlock += input.period;
    }
    const std::uint64_t repeatedInput = input.period.size() * input.count;
    std::uint64_t fed = 0;
    int feed = in.write;
    fcntl(feed, F_SETFL, O_NONBLOCK);

    StreamCheck check(expected);
    Outcome outcome;
    int outRead = out.read;
    int errRead = err.read;
    std::vector<char> buffer(1 << 20);
    while (outRead >= 0 || errRead >= 0) {
        pollfd fds[3] = {{outRead, POLLIN, 0}, {errRead, POLLIN, 0}, {feed, POLLOUT, 0}};
        if (poll(fds, 3, 60000) <= 0) {
            ADD_FAILURE() << "the child neither reads nor writes for a minute";
            kill(child, SIGKILL);
            break;
        }
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? outRead : errRead;
            if (fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t n = read(fd, buffer.data(), buffer.size());
                if (n <= 0) {
                    close(fd);
                    fd = -1;
                } else if (i == 0) {
                    check.feed(buffer.data(), static_cast<std::size_t>(n));
                } else {
                    outcome.err.append(buffer.data(), static_cast<std::size_t>(n));
                }
            }
        }
        if (feed >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const char* data = nullptr;
            std::size_t size = 0;
            if (fed < repeatedInput) {
                // The block holds whole periods, so any offset into the
                // period is also one into the block.
                const std::size_t offset = fed % input.period.size();
                data = inputBlock.data() + offset;
                size =
                    static_cast<std::size_t>(std::min<std::uint64_t>(inputBlock.size() - offset, repeatedInput - fed));
            } else {
                data = input.tail.data() + (fed - repeatedInput);
                size = static_cast<std::size_t>(totalSize(input) - fed);
            }
            const ssize_t n = size == 0 ? 0 : write(feed, data, size);
            if (n > 0) {
                fed += static_cast<std::uint64_t>(n);
            } else if (size > 0 && errno != EAGAIN) {
                fed = totalSize(input);  // the child stopped reading
            }
            if (fed == totalSize(input)) {
                close(feed);
                feed = -1;
            }
        }
    }
    if (feed >= 0) {
        close(feed);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        ADD_FAILURE() << "wait4: " << std::strerror(errno);
        return outcome;
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#ifdef __APPLE__
    outcome.peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss);  // macOS counts bytes
#else
    outcome.peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // Linux and the BSDs count KiB
#endif
    outcome.outputRight = check.complete();
    outcome.outputMatched = check.position();
    return outcome;
}

void expectSmallPeak(const Outcome& outcome, std::uint64_t resultSize) {
#ifdef VEL_UNDER_ASAN
    // The sanitizer's allocator copies on growth and keeps freed memory in
    // quarantine, so only the result is checked here.
    static_cast<void>(outcome);
    static_cast<void>(resultSize);
#else
    constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20U;
    EXPECT_LE(outcome.peakBytes, resultSize + 16 * mebibyte)
        << "peak " << outcome.peakBytes / mebibyte << " MiB for a result of " << resultSize / mebibyte << " MiB";
#endif
}

class Big : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef VEL_UNDER_EMULATION
        GTEST_SKIP() << "under emulation: a GiB through qemu-user takes minutes, and qemu's own memory would "
                        "count in the peak";
#else
        previous_ = signal(SIGPIPE, SIG_IGN);
#endif
    }
    void TearDown() override {
        static_cast<void>(signal(SIGPIPE, previous_));
    }

private:
    void (*previous_)(int) = SIG_DFL;
};

// 64 bytes with 16 kept characters (two of them spaces) among punctuation, a
// tab, a NUL, an invalid byte, white space and other characters that are
// dropped; it begins and ends with a letter.
std::string encoderPeriod() {
    std::string period =
        "A,b\t \xC3\xA9"
        "c!D\xE2\x80\x94"
        "e.F\xFF"
        "g";
    period += '\0';
    period +=
        " ?h\xF0\x9F\x98\x80"
        "I;j\xE2\x80\x83"
        "K_l(m)\xE3\x80\x80\xC2\xA0#$%&*+/<=>@[]^`{|}~:P";
    return period;
}

TEST_F(Big, VelpackLineOfOneGibibyte) {
    const std::string period = encoderPeriod();
    ASSERT_EQ(period.size(), 64U);
    const std::uint64_t count = gibibyte / period.size();
    const Repeated input{period, count, "\nthe second line is not encoded\n"};

    // Each period gives 32 digits: one line of four groups of eight.
    const std::string twoLines = reference::encode(period + period, 2, 8, 4);
    const std::string line = twoLines.substr(0, twoLines.find('\n') + 1);
    ASSERT_EQ(line.size(), 37U);
    ASSERT_EQ(line.substr(35), " \n");
    const Repeated expected{line, count - 1, line.substr(0, 35) + "\n"};

    const Outcome outcome = runStreaming(VELPACK_PATH, {"-s", "2", "-g", "8", "-l", "4"}, input, expected);
    EXPECT_TRUE(outcome.outputRight) << "the output differs from byte " << outcome.outputMatched;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    expectSmallPeak(outcome, totalSize(expected));
}

TEST_F(Big, VelunpackLineOfOneGibibyte) {
    // 24 symbols as 48 digits in groups of six, then white space that the
    // decoder ignores: 64 bytes.
    const std::string text = "THE QUICK BROWN FOX 0123";
    const std::string digits = reference::encode(text, -5, 6, 0);
    std::string period = digits + " \r\n\t\xC2\xA0\xE3\x80\x80";
    ASSERT_EQ(period.size(), 64U);
    const std::uint64_t count = gibibyte / period.size();
    const Repeated input{period, count, "\n"};
    const Repeated expected{text, count, "\n"};

    const Outcome outcome = runStreaming(VELUNPACK_PATH, {"-s", "-5"}, input, expected);
    EXPECT_TRUE(outcome.outputRight) << "the output differs from byte " << outcome.outputMatched;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    expectSmallPeak(outcome, totalSize(expected));
}

}  // namespace

// The programs under faults of their standard input and output, made by a
// preloaded library of our own (inject.cpp): short counts, EINTR and EAGAIN
// at random, writes that fail after a number of bytes, a failing close of
// standard output. Each program, fed from a file and from a pipe, either
// gives exactly the bytes it gives without faults or reports the failure
// with status 1. And under every limit on its address space, from where it
// cannot start to where it succeeds, no program ends by a signal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "process.hpp"

namespace {

using process::Input;

#ifdef VEL_FAULT_SKIP_REASON
constexpr const char* skipReason = VEL_FAULT_SKIP_REASON;
#else
constexpr const char* skipReason = nullptr;
#endif

// The programs that the libraries are preloaded into: the programs
// themselves where they load the C library, else the same sources and
// libraries linked so that they do.
const std::string velpack = PRELOADABLE_VELPACK_PATH;
const std::string velunpack = PRELOADABLE_VELUNPACK_PATH;
const std::string velcrack = PRELOADABLE_VELCRACK_PATH;

// The program as built and installed, for what needs no preloading.
std::string shipped(const std::string& program) {
    return program == velpack ? VELPACK_PATH : program == velunpack ? VELUNPACK_PATH : VELCRACK_PATH;
}
const std::string injectLibrary = FAULT_LIBRARY_PATH;
const std::string memoryLibrary = MEMORY_FAULT_LIBRARY_PATH;

// English-like words, the same on every run.
std::string words(std::size_t size, unsigned seed) {
    static const char* const vocabulary[] = {"the",  "quick", "brown", "fox",   "jumps", "over", "lazy", "dog",
                                             "and",  "then",  "it",    "was",   "a",     "time", "of",   "year",
                                             "1999", "with",  "many",  "words", "in",    "this", "line", "42"};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        text += vocabulary[random() % (sizeof vocabulary / sizeof vocabulary[0])];
        text += random() % 11 == 0 ? ". " : " ";
    }
    return text;
}

struct Subject {
    std::string program;
    std::vector<std::string> arguments;
    std::string input;
    std::string out;  // what it writes without faults
};

// A long first line for velpack (and more after it), code text for
// velunpack and velcrack, each large enough for many reads and writes.
const std::vector<Subject>& subjects() {
    static const std::vector<Subject> all = [] {
        const std::string code = process::run(velpack, {"-s", "11", "-g", "5", "-l", "8"}, words(200000, 1)).out;
        const std::string shortCode = process::run(velpack, {"-s", "23", "-g", "4"}, words(30000, 2)).out;
        std::vector<Subject> list = {
            {velpack, {"-s", "7", "-g", "5", "-l", "10"}, words(300000, 3) + "\nnot this line\n", {}},
            {velunpack, {"-s", "11"}, code, {}},
            {velcrack, {"-n", "2"}, shortCode, {}},
        };
        for (auto& subject : list) {
            process::Run how;
            how.arguments = subject.arguments;
            how.input = subject.input;
            const auto result = process::run(subject.program, how);
            if (result.status != 0 || !result.err.empty() || result.out.size() < 1000) {
                throw std::runtime_error(subject.program + " fails without faults: " + result.err);
            }
            subject.out = result.out;
        }
        return list;
    }();
    return all;
}

constexpr Input inputKinds[] = {Input::file, Input::pipe};

const char* kindName(Input kind) {
    return kind == Input::file ? "file" : "pipe";
}

// What the library saw and did in one run.
struct Seen {
    unsigned long reads = 0;
    unsigned long writes = 0;
    unsigned long closes = 0;
    unsigned long faults = 0;
};

struct FaultRun {
    process::Result result;
    Seen seen;
};

// A file for a library's report, removed with it.
class ReportFile {
public:
    ReportFile() {
        const int fd = mkstemp(path_);
        if (fd < 0) {
            throw std::runtime_error(std::string("mkstemp: ") + std::strerror(errno));
        }
        close(fd);
    }
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;
    ~ReportFile() { unlink(path_); }
    const char* path() const { return path_; }

private:
    char path_[32] = "/tmp/vel-fault-report-XXXXXX";
};

process::Result runPreloaded(const Subject& subject, Input kind, const std::string& library,
                             std::vector<std::string> settings) {
    process::Run how;
    how.arguments = subject.arguments;
    how.input = subject.input;
    how.inputKind = kind;
    settings.push_back("LD_PRELOAD=" + library);
    for (const std::string& setting : settings) {
        const std::size_t equals = setting.find('=');
        how.environment.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
    }
    return process::run(subject.program, how);
}

FaultRun runWithFaults(const Subject& subject, Input kind, std::vector<std::string> settings) {
    const ReportFile report;
    settings.push_back(std::string("VEL_FAULT_REPORT=") + report.path());
    FaultRun run;
    run.result = runPreloaded(subject, kind, injectLibrary, std::move(settings));
    std::ifstream(report.path()) >> run.seen.reads >> run.seen.writes >> run.seen.closes >> run.seen.faults;
    return run;
}

// The run and the number of allocations it made.
std::pair<process::Result, unsigned long> runWithFailingMemory(const Subject& subject, Input kind,
                                                               std::vector<std::string> settings) {
    const ReportFile report;
    settings.push_back(std::string("VEL_FAULT_MEMORY_REPORT=") + report.path());
    auto result = runPreloaded(subject, kind, memoryLibrary, std::move(settings));
    unsigned long allocations = 0;
    std::ifstream(report.path()) >> allocations;
    return {result, allocations};
}

// Each subject with a short input, and its output.
std::vector<Subject> smallSubjects() {
    std::vector<Subject> small;
    for (const auto& subject : subjects()) {
        Subject one = subject;
        one.input = subject.program == velpack ? "Hello World\n" : "21 22 23 24\n";
        one.out = process::run(subject.program, subject.arguments, one.input).out;
        small.push_back(one);
    }
    return small;
}

std::string where(const Subject& subject, Input kind, const std::string& settings) {
    return subject.program + " from a " + kindName(kind) + ", " + settings;
}

class Faults : public ::testing::Test {
protected:
    void SetUp() override {
        if (skipReason != nullptr) {
            GTEST_SKIP() << skipReason;
        }
    }
};

// Short counts, EINTR and EAGAIN are part of normal I/O: the output is the
// same, byte for byte, and so is the status.
TEST_F(Faults, TransientFaultsChangeNothing) {
    int runs = 0;
    for (const auto& subject : subjects()) {
        for (const Input kind : inputKinds) {
            unsigned long faults = 0;
            for (int seed = 1; seed <= 4; ++seed) {
                const std::string settings = "seed " + std::to_string(seed);
                const auto run =
                    runWithFaults(subject, kind, {"VEL_FAULT_RANDOM=1", "VEL_FAULT_SEED=" + std::to_string(seed)});
                EXPECT_EQ(run.result.out, subject.out) << where(subject, kind, settings);
                EXPECT_EQ(run.result.err, "") << where(subject, kind, settings);
                EXPECT_EQ(run.result.status, 0) << where(subject, kind, settings);
                EXPECT_EQ(run.seen.closes, 1U) << where(subject, kind, settings);
                faults += run.seen.faults;
                ++runs;
            }
            // Else the library was not in the way: the programs' I/O would
            // not go through the C library's read and write.
            EXPECT_GT(faults, 0U) << where(subject, kind, "all seeds");
        }
    }
    std::cout << runs << " runs with random short counts, EINTR and EAGAIN\n";
}

// A write that fails for good (a full disk, an I/O error) after a number of
// bytes, amid random transient faults: what went out is exactly the start of
// the output, and the failure is reported with status 1. A limit at the
// full size fails nothing.
TEST_F(Faults, FailedWriteIsReported) {
    int runs = 0;
    for (const auto& subject : subjects()) {
        const std::size_t size = subject.out.size();
        for (const Input kind : inputKinds) {
            for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, size / 2, size - 1, size}) {
                for (const int error : {ENOSPC, EIO}) {
                    const std::string settings =
                        "writes fail after " + std::to_string(limit) + " bytes with " + std::strerror(error);
                    const auto run = runWithFaults(subject, kind,
                                                   {"VEL_FAULT_RANDOM=1", "VEL_FAULT_SEED=" + std::to_string(limit + 7),
                                                    "VEL_FAULT_WRITE_LIMIT=" + std::to_string(limit),
                                                    "VEL_FAULT_WRITE_ERROR=" + std::to_string(error)});
                    ++runs;
                    if (limit == size) {
                        EXPECT_EQ(run.result.out, subject.out) << where(subject, kind, settings);
                        EXPECT_EQ(run.result.status, 0) << where(subject, kind, settings);
                        continue;
                    }
                    EXPECT_EQ(run.result.out, subject.out.substr(0, limit)) << where(subject, kind, settings);
                    EXPECT_EQ(run.result.err,
                              subject.program + ": error writing standard output: " + std::strerror(error) + "\n")
                        << where(subject, kind, settings);
                    EXPECT_EQ(run.result.status, 1) << where(subject, kind, settings);
                }
            }
        }
    }
    std::cout << runs << " runs with writes failing after a number of bytes\n";
}

// Some file systems report a failed write only when the file is closed:
// every program closes standard output, checks the close and reports its
// failure, having written all of its output.
TEST_F(Faults, FailedCloseOfStandardOutputIsReported) {
    int runs = 0;
    for (const auto& subject : subjects()) {
        for (const Input kind : inputKinds) {
            for (const bool random : {false, true}) {
                const std::string settings = random ? "close fails, random faults" : "close fails";
                const auto run = runWithFaults(subject, kind,
                                               {"VEL_FAULT_CLOSE_ERROR=" + std::to_string(EIO),
                                                "VEL_FAULT_RANDOM=" + std::to_string(random ? 1 : 0)});
                ++runs;
                EXPECT_EQ(run.result.out, subject.out) << where(subject, kind, settings);
                EXPECT_EQ(run.result.err, subject.program + ": error writing standard output: Input/output error\n")
                    << where(subject, kind, settings);
                EXPECT_EQ(run.result.status, 1) << where(subject, kind, settings);
                EXPECT_EQ(run.seen.closes, 1U) << where(subject, kind, settings);
            }
        }
    }
    std::cout << runs << " runs with a failing close of standard output\n";
}

// Every allocation of a run fails in turn, alone or with all that follow
// it (memory running out): the program still gives its whole output (the
// memory was room reserved ahead) or reports that memory ran out, with
// status 1 and nothing on standard output; it never ends by a signal.
TEST_F(Faults, FailedAllocationAnywhereIsReported) {
    int runs = 0;
    int outOfMemory = 0;
    int succeeded = 0;
    std::vector<Subject> all = smallSubjects();
    all.insert(all.end(), subjects().begin(), subjects().end());
    for (const auto& subject : all) {
        for (const Input kind : inputKinds) {
            const auto [clean, allocations] = runWithFailingMemory(subject, kind, {});
            ASSERT_EQ(clean.out, subject.out) << where(subject, kind, "no allocation fails");
            ASSERT_GT(allocations, 0U) << where(subject, kind, "no allocation seen: malloc is not the C library's");
            struct Mode {
                const char* name;
                std::vector<std::string> settings;
            };
            const Mode modes[] = {
                {"alone", {"VEL_FAULT_MEMORY_ONLY=1"}},
                {"and all after it", {}},
                {"and all after it until a free, and the first",
                 {"VEL_FAULT_MEMORY_UNTIL_FREE=1", "VEL_FAULT_MEMORY_ALSO=1"}},
            };
            for (const auto& mode : modes) {
                for (unsigned long at = 1; at <= allocations; ++at) {
                    const std::string settings = "allocation " + std::to_string(at) + " of " +
                                                 std::to_string(allocations) + " fails " + mode.name;
                    auto environment = mode.settings;
                    environment.push_back("VEL_FAULT_MEMORY_FAIL_AT=" + std::to_string(at));
                    const auto result = runWithFailingMemory(subject, kind, environment).first;
                    ++runs;
                    ASSERT_EQ(result.signal, 0) << where(subject, kind, settings) << ": " << result.err;
                    if (result.status == 0) {
                        ++succeeded;
                        EXPECT_EQ(result.out, subject.out) << where(subject, kind, settings);
                        EXPECT_EQ(result.err, "") << where(subject, kind, settings);
                        continue;
                    }
                    ++outOfMemory;
                    EXPECT_EQ(result.status, 1) << where(subject, kind, settings);
                    EXPECT_EQ(result.out, "") << where(subject, kind, settings);
                    EXPECT_EQ(result.err, subject.program + ": error reading standard input: Cannot allocate memory\n")
                        << where(subject, kind, settings);
                }
            }
        }
    }
    std::cout << runs << " runs with an allocation failing: " << outOfMemory << " reported that memory ran out, "
              << succeeded << " succeeded\n";
}

// Address-space limits in small steps, from below where a program can start
// up to where it succeeds: below the first limit at which it starts, it
// cannot (the system's loader gives up, status 127, or the kernel ends a
// static program while loading it); from there on, it reports that memory
// ran out (status 1, nothing on standard output) or gives its whole output,
// and never ends by a signal.
TEST_F(Faults, NoMemoryLimitEndsAProgramBySignal) {
    constexpr std::size_t kibibyte = 1024;
    constexpr std::size_t highest = std::size_t{512} << 20;
    int runs = 0;
    int findingTheStart = 0;
    int notStarted = 0;
    int outOfMemory = 0;
    int succeeded = 0;
    struct Sweep {
        Subject subject;
        Input kind;
        std::size_t step;
    };
    std::vector<Sweep> sweeps;
    // A small input, from a pipe in fine steps; a large one from a file in
    // coarser ones (its own buffers come later).
    for (const auto& small : smallSubjects()) {
        sweeps.push_back({small, Input::pipe, 4 * kibibyte});
    }
    for (const auto& subject : subjects()) {
        sweeps.push_back({subject, Input::file, 32 * kibibyte});
    }
    for (const auto& sweep : sweeps) {
        const auto runAt = [&](std::size_t limit) {
            process::Run how;
            how.arguments = sweep.subject.arguments;
            how.input = sweep.subject.input;
            how.inputKind = sweep.kind;
            how.addressSpaceLimit = limit;
            ++runs;
            return process::run(shipped(sweep.subject.program), how);
        };
        // Quickly up to where the program starts, then back by a step of
        // that size, and on from there in small steps.
        std::size_t limit = 1024 * kibibyte;
        // A program that cannot start at all either has the system's loader
        // give up (status 127) or, linked statically, is ended by the
        // kernel while it is being loaded, before any of its code runs.
        const auto notStarting = [](const process::Result& result) {
            return result.status == 127 || (result.signal != 0 && result.out.empty() && result.err.empty());
        };
        while (limit < highest && notStarting(runAt(limit))) {
            ++findingTheStart;
            limit += 128 * kibibyte;
        }
        limit = std::max(limit, 1152 * kibibyte) - 128 * kibibyte;
        bool success = false;
        bool started = false;  // once the program has started, it must never end by a signal
        for (; limit < highest && !success; limit += sweep.step) {
            const auto result = runAt(limit);
            const std::string at = where(sweep.subject, sweep.kind,
                                         "limit " + std::to_string(limit / kibibyte) + " KiB, input size " +
                                             std::to_string(sweep.subject.input.size()));
            if (!started && notStarting(result)) {
                ++notStarted;
                EXPECT_EQ(result.out, "") << at;
                continue;
            }
            started = true;
            ASSERT_EQ(result.signal, 0) << at << ": " << result.err;
            switch (result.status) {
                case 1:
                    ++outOfMemory;
                    EXPECT_EQ(result.out, "") << at;
                    EXPECT_EQ(result.err, shipped(sweep.subject.program) +
                                              ": error reading standard input: Cannot allocate memory\n")
                        << at;
                    break;
                case 0:
                    ++succeeded;
                    success = true;
                    EXPECT_EQ(result.out, sweep.subject.out) << at;
                    break;
                default:
                    ADD_FAILURE() << at << ": status " << result.status << ", " << result.err;
            }
        }
        EXPECT_TRUE(success) << where(sweep.subject, sweep.kind, "never succeeded");
    }
    std::cout << runs << " runs under a limit on address space in " << sweeps.size() << " sweeps: " << findingTheStart
              << " in coarse steps to where the programs start, then " << notStarted << " could not start, "
              << outOfMemory << " reported that memory ran out, " << succeeded << " succeeded\n";
}

}  // namespace

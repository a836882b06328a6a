/*
 * Runs a program as a child process with chosen standard input, output, environment and limits,
 * and returns what it wrote and how it ended. run prepares descriptors, arguments and environment
 * first, then forks; the child puts its ends in place and executes the program, while the parent
 * closes its copies of them. exchange then moves input and output at the same time until both
 * outputs are closed, and after that the child is waited for. Failed system calls guarded by check
 * surface as std::runtime_error.
 */
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#if defined(__APPLE__) || defined(__NetBSD__) || defined(__OpenBSD__)
#include <util.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__)
#include <libutil.h>
#else
#include <pty.h>
#endif
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

// The environment of this process (POSIX declares it nowhere).
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace process {
namespace {

// The message takes its reason from errno, so the check has to follow the call directly, with
// nothing between that could change it.
void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

// Setting the descriptor to -1 makes a second call harmless and makes poll ignore it.
void closeIf(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// write may accept part of the data, so the loop continues from where it stopped.
void writeAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        check(n > 0, "write");
        done += static_cast<std::size_t>(n);
    }
}

std::string temporaryFile(const std::string& content) {
    // mkstemp replaces the X characters in place, which is why this is an array and not a pointer
    // to a literal.
    char name[] = "/tmp/vel-input-XXXXXX";
    const int fd = mkstemp(name);
    check(fd >= 0, "mkstemp");
    writeAll(fd, content);
    close(fd);
    return name;
}

// In the child before exec: from now on close(1) fails with EIO (and
// leaves the descriptor open), as a file system that reports a failed
// write only at the close does. Every other system call is left alone.
#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
bool failCloseOfStandardOutput() {
#if defined(__x86_64__)
    constexpr std::uint32_t auditArch = AUDIT_ARCH_X86_64;
#else
    constexpr std::uint32_t auditArch = AUDIT_ARCH_AARCH64;
#endif
    // The jumps count instructions to skip. Another architecture is allowed at once, as its call
    // numbers differ. A call other than close skips three, to the last line. A close with
    // descriptor 1 falls through to the error, and with another descriptor it skips one, to the
    // same last line.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, auditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args)),  // low half, little-endian
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 1, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without the no-new-privileges flag the kernel refuses a filter from an unprivileged process,
    // so it is set first. The filter stays in force across execve.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#else
bool failCloseOfStandardOutput() {
    return false;  // no filter written for this system and processor
}
#endif

// Feeds the input through feed (our end of an input pipe, or -1) and
// collects standard output and error until the child has closed both.
// Closes feed once all of the input is written, unless the pipe is to stay
// open; the caller closes it then.
void exchange(const Run& how, int& feed, int outRead, int errRead, Result& result) {
    std::size_t fed = 0;
    // The code that closes the pipe after the last byte is never reached for empty input, so
    // without this the child would wait forever for the end of its input.
    if (feed >= 0 && how.input.empty() && how.inputKind == Input::pipe) {
        closeIf(feed);
    }
    if (feed >= 0) {
        // A blocking write larger than the free space in the pipe would stall here while the child
        // stalls on its own full output pipe.
        fcntl(feed, F_SETFL, O_NONBLOCK);
    }
    while (outRead >= 0 || errRead >= 0) {
        // poll skips negative descriptors, so closed outputs drop out, and so does the input once
        // all of it is fed.
        pollfd fds[3] = {{outRead, POLLIN, 0}, {errRead, POLLIN, 0}, {fed < how.input.size() ? feed : -1, POLLOUT, 0}};
        // Twenty seconds without any event give 0, which counts as a failure just like -1.
        check(poll(fds, 3, 20000) > 0, "poll (the child hangs?)");
        for (int i = 0; i < 2; ++i) {
            // The reference makes closeIf change the loop's own variable, which is what ends the
            // loop. The caller's copies are not updated, so it must not use them afterwards.
            int& fd = i == 0 ? outRead : errRead;
            if (fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char buffer[65536];
                const ssize_t n = read(fd, buffer, sizeof buffer);
                if (n <= 0) {
                    closeIf(fd);
                } else {
                    (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
                    // The first chunk is kept and the reading end is then closed, so the child's
                    // later writes find no reader.
                    if (i == 0 && how.outputKind == Output::goneMidway) {
                        closeIf(fd);
                    }
                }
            }
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t n = write(feed, how.input.data() + fed, how.input.size() - fed);
            if (n > 0) {
                fed += static_cast<std::size_t>(n);
            } else if (errno != EAGAIN) {
                // Counting the rest as fed takes the pipe out of the poll. SIGPIPE is ignored in
                // this process, so a vanished reader shows up as an error from write.
                fed = how.input.size();  // the child stopped reading
            }
            if (fed == how.input.size() && how.inputKind == Input::pipe) {
                closeIf(feed);
            }
        }
    }
}

}  // namespace

// A null pointer means the failing close can be set up here; otherwise the text says why not.
// Emulation is tested first because such a build also meets the Linux condition.
const char* whyCloseOfOutputCannotFail() {
#if defined(VEL_UNDER_EMULATION)
    return "qemu-user lets no program install a seccomp filter, which makes the close fail";
#elif defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
    return nullptr;
#else
    return "the seccomp filter that makes the close fail is written for Linux on x86-64 and aarch64 only";
#endif
}

Pipe makePipe() {
    int fds[2];
    check(pipe(fds) == 0, "pipe");
    for (const int fd : fds) {
        // Close-on-exec keeps stray pipe ends out of the program. If it inherited the writing end
        // of its own input, it would never see the end of that input. The copies made by dup2 do
        // not carry the flag.
        check(fcntl(fd, F_SETFD, FD_CLOEXEC) == 0, "fcntl");
    }
    return {fds[0], fds[1]};
}

Result run(const std::string& program, const Run& how) {
    // A child that ends without reading its input must not take the test
    // process with it; the child gets its own SIGPIPE disposition below.
    static_cast<void>(signal(SIGPIPE, SIG_IGN));
    std::vector<std::string> words;
    // A given argv replaces the whole list, its first word included, while the file executed
    // remains program.
    if (how.argv) {
        words = *how.argv;
    } else {
        words.push_back(program);
        words.insert(words.end(), how.arguments.begin(), how.arguments.end());
    }
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int childInput = -1;
    // This stays -1 for input kinds without a live pipe, and exchange then writes nothing.
    int feed = -1;  // our end of an input pipe
    int terminal = -1;
    std::string file;
    switch (how.inputKind) {
        case Input::pipe:
        case Input::openPipe: {
            const Pipe p = makePipe();
            childInput = p.read;
            feed = p.write;
            break;
        }
        case Input::filledPipe: {
            // All of the input is written before the child exists, so with more than the pipe can
            // hold the write would block with nobody reading.
            check(how.input.size() <= 65536, "more input than a pipe holds");
            const Pipe p = makePipe();
            writeAll(p.write, how.input);
            close(p.write);
            childInput = p.read;
            break;
        }
        case Input::file:
            file = temporaryFile(how.input);
            childInput = open(file.c_str(), O_RDONLY | O_CLOEXEC);
            break;
        case Input::nullDevice:
            childInput = open("/dev/null", O_RDONLY | O_CLOEXEC);
            break;
        case Input::terminal: {
            int slave = -1;
            // The child gets the slave side. The master stays open until the child has ended,
            // because closing it would hang up the terminal.
            check(openpty(&terminal, &slave, nullptr, nullptr, nullptr) == 0, "openpty");
            fcntl(terminal, F_SETFD, FD_CLOEXEC);
            fcntl(slave, F_SETFD, FD_CLOEXEC);
            childInput = slave;
            break;
        }
        case Input::directory:
            childInput = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            break;
        case Input::closed:
            break;
    }
    check(how.inputKind == Input::closed || childInput >= 0, "standard input");

    Pipe out = makePipe();
    const Pipe err = makePipe();
    int childOutput = out.write;
    if (how.outputKind == Output::full) {
        // The output pipe exists all the same but has no writer once the parent closes its end, so
        // exchange sees it end with nothing read.
        childOutput = open("/dev/full", O_WRONLY | O_CLOEXEC);
        check(childOutput >= 0, "/dev/full");
    } else if (how.outputKind == Output::closedEarly) {
        closeIf(out.read);
    }

    if (how.nonBlocking) {
        // As a parent that shares its pipes may leave them: the flag belongs
        // to the child's ends only.
        if (feed >= 0) {
            check(fcntl(childInput, F_SETFL, O_NONBLOCK) == 0, "fcntl");
        }
        // The two ends of a pipe have separate status flags, so the parent's reading end is
        // unaffected. The device opened for full output is left as it is.
        check(childOutput != out.write || fcntl(out.write, F_SETFL, O_NONBLOCK) == 0, "fcntl");
    }

    // The child's environment: this process's, with how.environment set.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        // Names are compared up to the equals sign. If LANG is set to C, an inherited LANG=de is
        // left out and LANG=C is added below, so the name does not appear twice.
        const auto setHere = [&](const auto& set) { return text.substr(0, text.find('=')) == set.first; };
        if (std::none_of(how.environment.begin(), how.environment.end(), setHere)) {
            variables.emplace_back(text);
        }
    }
    for (const auto& [name, value] : how.environment) {
        std::string& variable = variables.emplace_back(name);
        variable += '=';
        variable += value;
    }
    // These pointers lead into variables, which must not change from here on. Building both lists
    // before the fork spares the child any allocation before execve.
    std::vector<char*> envp;
    envp.reserve(variables.size() + 1);
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    const pid_t child = fork();
    check(child >= 0, "fork");
    if (child == 0) {
        if (childInput >= 0) {
            dup2(childInput, 0);
        } else {
            close(0);
        }
        dup2(childOutput, 1);
        dup2(err.write, 2);
        // An ignored signal stays ignored across execve, so the setting made for this process has
        // to be undone explicitly.
        static_cast<void>(signal(SIGPIPE, how.ignoreSigpipe ? SIG_IGN : SIG_DFL));
        if (how.addressSpaceLimit > 0) {
            const rlimit limit{how.addressSpaceLimit, how.addressSpaceLimit};
            static_cast<void>(setrlimit(RLIMIT_AS, &limit));
        }
        // The filter exists for some processors only.
        // cppcheck-suppress knownConditionTrueFalse
        if (how.failingCloseOfOutput && !failCloseOfStandardOutput()) {
            _exit(126);
        }
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and the buffered output
        // that the child copied from the parent. Status 126 above marks a filter that could not be
        // installed.
        _exit(127);
    }
    if (childInput >= 0) {
        close(childInput);
    }
    if (childOutput != out.write) {
        close(childOutput);
    }
    // As long as the parent held a writing end, reading would never reach the end of the output,
    // and exchange would wait in vain.
    closeIf(out.write);
    close(err.write);

    Result result;
    exchange(how, feed, out.read, err.read, result);
    int status = 0;
    // Waiting comes after the outputs are drained, since a child blocked on a full pipe would
    // never end.
    check(waitpid(child, &status, 0) == child, "waitpid");
    // An input pipe that was to stay open is closed here, once the child is gone.
    closeIf(feed);
    closeIf(terminal);
    if (!file.empty()) {
        unlink(file.c_str());
    }
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

Result run(const std::string& program, std::vector<std::string> arguments, std::string input) {
    Run how;
    how.arguments = std::move(arguments);
    how.input = std::move(input);
    return run(program, how);
}

}  // namespace process

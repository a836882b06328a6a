// vellaunch: runs one command with standard input from a file (or from a pipe
// that a helper process fills from that file) and standard output to
// /dev/null, and prints its wall time, CPU times and peak resident memory.
//
//     vellaunch [-p] [-n COUNT] INPUT COMMAND [ARGUMENT...]
//
// Prints one line: "wall=S user=S sys=S maxrss_kib=K minflt=F status=N".
// With -n the command runs COUNT times in a row, each time on the whole
// input; the times and the faults are then the means of a run, the peak the
// largest, and the status the first that was not 0. A run of a small command
// is over in about a millisecond, so many of them in one go, with nothing
// between them but this small process, show its start-up cost.
//
// The peak comes from the rusage that wait4 returns for the child. A process
// keeps the peak of the memory it had before exec, so the child is started by
// fork from this small process: started by vfork (or posix_spawn) from a
// large one it would report that process's peak as its own.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what) {
    static_cast<void>(std::fprintf(stderr, "vellaunch: %s: %s\n", what, std::strerror(errno)));
    std::exit(125);
}

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Copies the file to the pipe in large pieces, like `cat file |`. A reader
// that stops early (velpack after its line feed) ends the copy quietly.
[[noreturn]] void feed(int file, int pipe) {
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    constexpr std::size_t size = std::size_t{1} << 17;
    const auto buffer = std::make_unique<char[]>(size);
    for (;;) {
        const ssize_t count = read(file, buffer.get(), size);
        if (count <= 0) {
            _exit(count == 0 ? 0 : 1);
        }
        for (ssize_t at = 0; at < count;) {
            const ssize_t written = write(pipe, buffer.get() + at, static_cast<std::size_t>(count - at));
            if (written < 0) {
                _exit(errno == EPIPE ? 0 : 1);
            }
            at += written;
        }
    }
}

struct Run {
    double wall = 0;
    rusage usage{};
    int status = 0;
};

// One run of the command from its first byte of input.
Run runOnce(int file, int null, bool usePipe, char** command) {
    if (lseek(file, 0, SEEK_SET) != 0) {
        fail("lseek");
    }
    Run run;
    const double start = now();
    int input = file;
    pid_t feeder = -1;
    if (usePipe) {
        int ends[2];
        if (pipe(ends) != 0 || fcntl(ends[0], F_SETFD, FD_CLOEXEC) != 0 || fcntl(ends[1], F_SETFD, FD_CLOEXEC) != 0) {
            fail("pipe");
        }
        feeder = fork();
        if (feeder < 0) {
            fail("fork");
        }
        if (feeder == 0) {
            close(ends[0]);
            feed(file, ends[1]);
        }
        close(ends[1]);
        input = ends[0];
    }
    const pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        if (dup2(input, 0) < 0 || dup2(null, 1) < 0) {
            _exit(126);
        }
        execvp(command[0], command);
        _exit(127);
    }
    if (usePipe) {
        close(input);
    }
    int status = 0;
    if (wait4(child, &status, 0, &run.usage) < 0) {
        fail("wait4");
    }
    run.wall = now() - start;
    if (feeder > 0) {
        waitpid(feeder, nullptr, 0);
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool usePipe = false;
    long count = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "-p") == 0) {
            usePipe = true;
        } else if (std::strcmp(argv[first], "-n") == 0 && first + 1 < argc) {
            count = std::strtol(argv[++first], nullptr, 10);
        } else {
            break;
        }
    }
    if (argc - first < 2 || count < 1) {
        static_cast<void>(std::fprintf(stderr, "usage: vellaunch [-p] [-n COUNT] INPUT COMMAND [ARGUMENT...]\n"));
        return 125;
    }
    const int file = open(argv[first], O_RDONLY | O_CLOEXEC);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (file < 0 || null < 0) {
        fail("open");
    }

    double wall = 0;
    double user = 0;
    double sys = 0;
    long peak = 0;
    long faults = 0;
    int status = 0;
    for (long i = 0; i < count; ++i) {
        const Run run = runOnce(file, null, usePipe, argv + first + 1);
        wall += run.wall;
        user += seconds(run.usage.ru_utime);
        sys += seconds(run.usage.ru_stime);
#ifdef __APPLE__
        peak = std::max(peak, run.usage.ru_maxrss / 1024);  // macOS counts bytes
#else
        peak = std::max(peak, run.usage.ru_maxrss);  // Linux and the BSDs count KiB
#endif
        faults += run.usage.ru_minflt;
        if (status == 0) {
            status = run.status;
        }
    }
    const auto runs = static_cast<double>(count);
    std::printf("wall=%.6f user=%.6f sys=%.6f maxrss_kib=%ld minflt=%ld status=%d\n", wall / runs, user / runs,
                sys / runs, peak, faults / count, status);
    close(null);
    close(file);
    return 0;
}

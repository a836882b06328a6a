// vellaunch: runs one command with standard input from a file (or from a pipe
// that a helper process fills from that file) and standard output to
// /dev/null, and prints its wall time, CPU times and peak resident memory.
//
//     vellaunch [-p] INPUT COMMAND [ARGUMENT...]
//
// Prints one line: "wall=S user=S sys=S maxrss_kib=K minflt=F status=N".
//
// The peak comes from the rusage that wait4 returns for the child. A process
// keeps the peak of the memory it had before exec, so the child is started by
// fork from this small process: started by vfork (or posix_spawn) from a
// large one it would report that process's peak as its own.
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

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool usePipe = false;
    if (first < argc && std::strcmp(argv[first], "-p") == 0) {
        usePipe = true;
        ++first;
    }
    if (argc - first < 2) {
        static_cast<void>(std::fprintf(stderr, "usage: vellaunch [-p] INPUT COMMAND [ARGUMENT...]\n"));
        return 125;
    }
    const int file = open(argv[first], O_RDONLY | O_CLOEXEC);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (file < 0 || null < 0) {
        fail("open");
    }

    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    int input = file;
    pid_t feeder = -1;
    if (usePipe) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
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
        execvp(argv[first + 1], argv + first + 1);
        _exit(127);
    }
    if (usePipe) {
        close(input);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) {
        fail("wait4");
    }
    timespec stop{};
    clock_gettime(CLOCK_MONOTONIC, &stop);
    if (feeder > 0) {
        waitpid(feeder, nullptr, 0);
    }
    const double wall =
        static_cast<double>(stop.tv_sec - start.tv_sec) + static_cast<double>(stop.tv_nsec - start.tv_nsec) / 1e9;
    std::printf("wall=%.6f user=%.6f sys=%.6f maxrss_kib=%ld minflt=%ld status=%d\n", wall, seconds(usage.ru_utime),
                seconds(usage.ru_stime), usage.ru_maxrss, usage.ru_minflt,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    close(null);
    close(file);
    return 0;
}

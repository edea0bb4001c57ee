/*
 * Runs a program on POSIX by fork and execv. Its standard input comes from a pipe filled
 * beforehand or from /dev/null; output and error go to files in a temporary folder, to a
 * pseudo-terminal, or to a file the caller names. The parent closes its copies of the child's
 * descriptors and drains the terminal if one is used. It then waits for the child and reads the
 * capture files last. Descriptors opened here are close-on-exec, so they reach the program only
 * where dup2 copies them onto 0, 1 and 2.
 */
#include "CommandRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "TempDir.h"

namespace xkt::test {

namespace {

int OpenOrDie(const std::string& path, int flags) {
    // Mode 0600 applies only when O_CREAT is among the flags.
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    return fd;
}

// Reads the terminal's master side until every copy of the other side is closed.
std::string DrainTerminal(int master) {
    std::string bytes;
    char buf[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO: the child has gone
        }
    }
    return bytes;
}

}  // namespace

std::string FullDevice() { return "/dev/full"; }

CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args,
                         const CommandSetup& setup) {
    TempDir capture;
    const std::string outPath = capture / "stdout";
    const std::string errPath = capture / "stderr";
    // Files rather than pipes hold the output, so a child writing a lot never blocks while the
    // parent sits in waitpid.
    const int outFd = OpenOrDie(outPath, O_WRONLY | O_CREAT | O_TRUNC);
    const int errFd = OpenOrDie(errPath, O_WRONLY | O_CREAT | O_TRUNC);
    int inFd = -1;
    if (setup.stdinFromPipe) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        // Written before fork with no reader yet, so input beyond the pipe's capacity would block
        // here; closing the write end lets the child see the bytes and then end of file.
        const ssize_t n = write(fds[1], setup.stdinBytes.data(), setup.stdinBytes.size());
        close(fds[1]);
        if (n != static_cast<ssize_t>(setup.stdinBytes.size())) throw std::runtime_error("stdin too long");
        inFd = fds[0];
    } else {
        inFd = OpenOrDie("/dev/null", O_RDONLY);
    }

    int master = -1, slave = -1;
    // One pseudo-terminal serves both streams when both flags are set.
    const bool terminal = setup.stderrOnTerminal || setup.stdoutOnTerminal;
    if (terminal) {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        // Only the master is marked, so the exec'd program does not inherit it; the slave is
        // closed by hand in the child after dup2.
        fcntl(master, F_SETFD, FD_CLOEXEC);
        termios t;
        tcgetattr(slave, &t);
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // bytes pass unchanged, no CR added
        tcsetattr(slave, TCSANOW, &t);
    }

    // The pointers refer into program and args, which the forked child has in its own copy of
    // memory until execv; the trailing null ends the list as execv requires.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Setup failures in the child exit with 126 and a failed execv with 127, as a shell does
        // for cannot-execute and not-found.
        if (!setup.workingDir.empty() && chdir(setup.workingDir.c_str()) != 0) _exit(126);
        for (const auto& [name, value] : setup.env) setenv(name.c_str(), value.c_str(), 1);
        if (!setup.preload.empty()) {
            setenv("LD_PRELOAD", setup.preload.c_str(), 1);
            // The sanitizer runtime accepts a library loaded before it.
            const char* asan = std::getenv("ASAN_OPTIONS");
            const std::string options = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
            setenv("ASAN_OPTIONS", options.c_str(), 1);
        }
        dup2(inFd, STDIN_FILENO);
        if (setup.stdoutClosed) {
            // Descriptor 1 is left unopened in the exec'd program.
            close(STDOUT_FILENO);
        } else if (!setup.stdoutFile.empty()) {
            // No O_CREAT, so the file must already exist; without O_APPEND writes start at offset
            // 0 over the old bytes, since nothing truncates it.
            const int fd = open(setup.stdoutFile.c_str(), O_WRONLY | (setup.stdoutAppends ? O_APPEND : 0));
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
            close(fd);
        } else {
            dup2(setup.stdoutOnTerminal ? slave : outFd, STDOUT_FILENO);
        }
        dup2(setup.stderrOnTerminal ? slave : errFd, STDERR_FILENO);
        // The slave now lives on as the standard streams that need it; the extra copy is dropped.
        if (slave >= 0) close(slave);
        // The pending alarm survives execv, so SIGALRM ends a program that runs too long and shows
        // up in result.signal.
        if (setup.timeoutSeconds != 0) alarm(setup.timeoutSeconds);  // outlives the exec
        execv(program.c_str(), argv.data());
        _exit(127);
    }

    close(inFd);
    close(outFd);
    close(errFd);
    CommandResult result;
    if (terminal) {
        // The parent's slave must close before draining: the master reports its end only when
        // every slave copy is gone, so keeping it would hang DrainTerminal.
        close(slave);
        // Draining comes before waitpid so a child that fills the terminal's buffer is not left
        // blocked while the parent waits for it.
        result.terminal = DrainTerminal(master);
        close(master);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal exit gives its code and signal 0; death by a signal gives -1 and the signal number,
    // such as SIGALRM after a timeout.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // When standard output went to the terminal or a named file, this capture file stays empty, so
    // out is empty.
    result.out = ReadWholeFile(outPath);
    result.err = ReadWholeFile(errPath);
    return result;
}

}  // namespace xkt::test

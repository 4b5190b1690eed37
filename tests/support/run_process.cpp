/*
 * Starts a program with both output streams on one pipe and gathers what it writes until the
 * program ends. The loop watches the pipe and the child, since a process the child started may
 * outlive it. Each early return hands back the defaults: no output and exit code -1.
 */
#include "run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace quenlor::test {
namespace {

// Reads what is left in the pipe. fd must be non-blocking: while a daemon still holds the write
// end there is no end of file, and only the EAGAIN error ends the loop.
void Drain(int fd, std::string& out) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return;
    }
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv) {
    ProcessResult result;
    if (argv.empty()) {
        return result;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // As long as this copy is open the pipe has no end of file, and read would never return 0.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return result;
    }
    // A daemon started by the child (adb start-server) may keep the pipe open: stop reading
    // once the child itself has ended and what it wrote is drained.
    int status = 0;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, 50);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n > 0) {
                result.Output.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            // End of file can come before the child exits, so this wait blocks until there is a
            // status.
            if (n == 0) {
                waitpid(pid, &status, 0);
                break;
            }
        }
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
            Drain(fds[0], result.Output);
            break;
        }
    }
    close(fds[0]);
    if (WIFEXITED(status)) {
        result.ExitCode = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace quenlor::test

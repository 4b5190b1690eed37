/*
 * Spawns child programs with posix_spawn and gathers how they ended and what they wrote. RunCli,
 * RunProgram and RunProgramWithStdout go through Run, which drains the child's streams and only
 * then reaps it, so they block until it is done. StartCli returns at once with the output going to
 * files, and WaitExit later turns its pid into a result. Both ways build argv and environment as
 * strings first and pass pointers into them, so those vectors must stay untouched until the spawn.
 */
#include "cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

extern char** environ;

namespace quenlor::test {

namespace {

// Two descriptors, -1 meaning none held. Run also keeps a terminal's two ends or a lone write end
// here, so Close has to cope with either one missing. There is no destructor: every return path
// that follows an opening must call Close itself.
struct Pipe {
    int Read = -1;
    int Write = -1;
    bool Open() {
        int fds[2];
        // Close-on-exec keeps the originals out of the child; the copies that dup2 puts on its
        // descriptors 1 and 2 lose the flag and survive the exec.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        Read = fds[0];
        Write = fds[1];
        return true;
    }
    void Close() {
        for (int* fd : {&Read, &Write}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }
};

// Reads both pipes together, so a child filling one of them never blocks.
void Drain(Pipe& out, Pipe& err, CliResult& result) {
    pollfd fds[2] = {{out.Read, POLLIN, 0}, {err.Read, POLLIN, 0}};
    std::string* sinks[2] = {&result.Out, &result.Err};
    // A stream without a read end is not counted, and poll skips its negative descriptor. When the
    // caller supplied standard output, this starts at 1 and only standard error is read.
    int open = (out.Read >= 0 ? 1 : 0) + (err.Read >= 0 ? 1 : 0);
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // Zero is a pipe's end. A terminal's master end instead fails with EIO once the
                // other side is closed, so an error other than EINTR ends the stream too. Setting
                // the descriptor to -1 makes poll ignore it from here on.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

// This process's environment with `changes` ("NAME=VALUE") in place of their names' entries.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        // Names are compared with their "=" included, so a change "TERM=dumb" drops "TERM=xterm"
        // but leaves "TERMINFO=/x" alone.
        const bool replaced = std::any_of(changes.begin(), changes.end(), [&](const auto& change) {
            return entry.substr(0, entry.find('=') + 1) == change.substr(0, change.find('=') + 1);
        });
        if (!replaced) {
            environment.emplace_back(entry);
        }
    }
    environment.insert(environment.end(), changes.begin(), changes.end());
    return environment;
}

// What posix_spawn takes: the texts' pointers, then a null. The texts must outlive them.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

pid_t StartCli(const std::vector<std::string>& args, const std::string& workingDir,
               const std::string& outPath, const std::vector<std::string>& wrapper,
               const std::vector<std::string>& environmentChanges) {
    // The wrapper comes first and gets quenlor-cli and its arguments as its own. posix_spawn does
    // not search PATH, so a wrapper's first element has to be a path to the program.
    std::vector<std::string> argv = wrapper;
    argv.push_back(QUENLOR_BIN_DIR "/quenlor-cli");
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw = Pointers(argv);
    std::vector<std::string> environment = EnvironmentWith(environmentChanges);
    std::vector<char*> envp = Pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added: with the folder changed first, a relative
    // outPath is created inside workingDir.
    posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (outPath + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 means a new group whose id is the child's own pid, so kill(-pid, ...) reaches the
    // child and whatever it started in that group.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t child = -1;
    if (::posix_spawn(&child, raw[0], &actions, &attributes, raw.data(), envp.data()) != 0) {
        child = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return child;
}

int WaitExit(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // Exit code 3 gives 3, while a child ended by SIGKILL gives -9.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

namespace {

// stdoutFd >= 0: the child's standard output is that descriptor, not a pipe.
CliResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& workingDir, const std::optional<std::string>& term, int stdoutFd) {
    CliResult result;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw = Pointers(argv);
    std::vector<std::string> environment = EnvironmentWith(
        term ? std::vector<std::string>{"TERM=" + *term} : std::vector<std::string>{});
    std::vector<char*> envp = Pointers(environment);

    Pipe out;
    Pipe err;
    if (stdoutFd >= 0) {
        // A duplicate, so that closing out.Write below leaves the caller's descriptor open. Asking
        // for 3 or above keeps it clear of the standard descriptors that the file actions
        // overwrite. out.Read stays -1, which is why Out stays empty.
        out.Write = ::fcntl(stdoutFd, F_DUPFD_CLOEXEC, 3);
    } else if (!out.Open()) {
        return result;
    }
    if (term) {
        // Standard error on a terminal of its own; the master end reads what it shows.
        if (::openpty(&err.Read, &err.Write, nullptr, nullptr, nullptr) != 0) {
            out.Close();
            return result;
        }
        ::fcntl(err.Read, F_SETFD, FD_CLOEXEC);
        ::fcntl(err.Write, F_SETFD, FD_CLOEXEC);
    } else if (!err.Open()) {
        out.Close();
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.Write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.Write, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out.Write);
    // The parent's write ends have to be closed before draining: a pipe reports its end only when
    // no writer is left, and our own copy would keep Drain waiting for ever.
    out.Write = -1;
    ::close(err.Write);
    err.Write = -1;
    if (spawned == 0) {
        // Drained before the wait, since a child with more output than a pipe holds would block in
        // its write and never exit. Drain returns once the streams close, which may be before the
        // child has ended.
        Drain(out, err, result);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by a signal leaves ExitCode at its initial -1, the same as one that could
        // not be spawned.
        if (WIFEXITED(status)) {
            result.ExitCode = WEXITSTATUS(status);
        }
    }
    out.Close();
    err.Close();
    return result;
}

}  // namespace

CliResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingDir, const std::optional<std::string>& term) {
    return Run(program, args, workingDir, term, -1);
}

CliResult RunProgramWithStdout(const std::string& program, const std::vector<std::string>& args,
                               const std::string& workingDir, int stdoutFd) {
    return Run(program, args, workingDir, std::nullopt, stdoutFd);
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& workingDir) {
    return RunProgram(QUENLOR_BIN_DIR "/quenlor-cli", args, workingDir, std::nullopt);
}

}  // namespace quenlor::test

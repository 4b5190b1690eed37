// quenlor-echo started by a program that may open no ICMP socket itself: the capability sits
// on the small helper alone, not on the window or the command-line tool.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "link/echo_request.h"
#include "link/echo_round.h"

namespace quenlor {
namespace {

// The folder of the running executable, from its link in /proc, so the result does not depend on
// the working directory or on argv[0]. Empty when the link cannot be read.
std::string ProgramFolder() {
    std::vector<char> path(PATH_MAX + 1);
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) {
        return {};
    }
    // readlink writes no terminating zero, so the length it returns sets the end of the string.
    const std::string self(path.data(), static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/'));
}

// Beside the program (a build's bin folder), else where the package puts it.
std::string HelperPath() {
    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        return {};
    }
    for (const std::string& candidate :
         {folder + "/" + kEchoHelperName, folder + "/../libexec/quenlor/" + kEchoHelperName}) {
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// The defaults describe a run that never started, which is what RunHelper returns when the pipe or
// the spawn fails.
struct HelperRun {
    bool Exited = false;
    int ExitCode = -1;
    std::string Output;
};

// Argument vector, no environment, no descriptors but a pipe for its answer; killed when it
// overruns its own bound.
HelperRun RunHelper(const std::vector<std::string>& argv, int timeoutMs) {
    HelperRun run;
    int fds[2];
    // Close-on-exec drops both pipe ends in the helper; the copy made on descriptor 1 does not
    // carry the flag and stays open as its standard output.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return run;
    }
    std::vector<char*> raw;
    for (const std::string& arg : argv) {
        // The pointers borrow from argv, which must stay unchanged until the spawn; the list ends
        // with a null pointer.
        raw.push_back(const_cast<char*>(arg.c_str()));
    }
    raw.push_back(nullptr);
    char* noEnvironment[] = {nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), noEnvironment);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return run;
    }
    // Four times the time-out, as RunEchoRound may listen, plus five seconds: 20 ms gives 5080 ms.
    // The largest accepted time-out gives 245000 ms, which still fits poll's int.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(4LL * timeoutMs + 5000);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd watched{fds[0], POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            ::kill(pid, SIGKILL);
            break;
        }
        // A time-out or an interrupted wait goes back to the top, where the time left is worked
        // out again, so interruptions do not extend the deadline.
        if (ready <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        // A read of 0 means the write end is closed everywhere, which can happen only because this
        // process closed its own copy after the spawn.
        if (n > 0) {
            run.Output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    // Reaps the child on every path out of the loop, killed or not, so none is left as a zombie;
    // an interrupted wait is repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A helper ended by a signal counts as not exited, so AskEchoHelper ignores whatever it had
    // written before.
    run.Exited = WIFEXITED(status);
    run.ExitCode = run.Exited ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

std::optional<std::vector<EchoAnswer>> AskEchoHelper(const std::vector<std::string>& addresses,
                                                     int timeoutMs) {
    const std::string helper = HelperPath();
    if (helper.empty()) {
        return std::nullopt;
    }
    std::vector<EchoAnswer> answers;
    // Splits long lists into consecutive runs: 600 addresses go as 256, 256 and 88. The answers
    // are joined in the same order, and one failed run discards them all. An empty list starts no
    // run and gives an empty result.
    for (std::size_t from = 0; from < addresses.size(); from += kEchoMaxAddresses) {
        const std::size_t to = std::min(addresses.size(), from + kEchoMaxAddresses);
        EchoRequest request;
        request.Addresses.assign(addresses.begin() + static_cast<std::ptrdiff_t>(from),
                                 addresses.begin() + static_cast<std::ptrdiff_t>(to));
        // Brought into the range ParseEchoArguments accepts, so a time-out of 0 is sent as 1; the
        // same value sets RunHelper's deadline.
        request.TimeoutMs = std::clamp(timeoutMs, 1, kEchoMaxTimeoutMs);
        const HelperRun run = RunHelper(EchoArguments(helper, request), request.TimeoutMs);
        const auto part = run.Exited && run.ExitCode == 0
                              ? ParseEchoAnswers(request.Addresses, run.Output)
                              : std::nullopt;
        if (!part) {
            return std::nullopt;
        }
        answers.insert(answers.end(), part->begin(), part->end());
    }
    return answers;
}

bool EchoHelperPermitted() {
    // A helper that could once is taken to go on being able to; a refusal is asked again.
    static std::atomic<bool> permitted{false};
    if (permitted.load()) {
        return true;
    }
    const std::string helper = HelperPath();
    if (helper.empty()) {
        return false;
    }
    // Run without addresses, so only the exit code matters and the output is ignored. The 1 ms
    // time-out bounds the wait to about five seconds.
    const HelperRun run = RunHelper({helper}, 1);
    permitted.store(run.Exited && run.ExitCode == 0);
    return permitted.load();
}

}  // namespace quenlor

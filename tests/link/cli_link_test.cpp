// quenlor-cli ping and port from outside: the answer on standard output, the probe's
// diagnostic lines on standard error, and the exit code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "loopback.h"

extern char** environ;

namespace quenlor {
namespace {

struct CliResult {
    std::string Out;
    std::string Err;
    int ExitCode = -1;
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return text;
}

// The two streams apart, which the command runner deliberately does not offer.
CliResult RunCli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), std::string(QUENLOR_BIN_DIR) + "/quenlor-cli");
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int out[2];
    int err[2];
    CliResult result;
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    result.Out = ReadAll(out[0]);  // small outputs: neither pipe can fill meanwhile
    result.Err = ReadAll(err[0]);
    int status = 0;
    if (spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.ExitCode = WEXITSTATUS(status);
    }
    return result;
}

TEST(CliPort, AnswersOnOutputAndExplainsOnError) {
    test::Listener open("127.71.3.1");
    const std::string openPort = std::to_string(open.Port());
    const std::string closedPort = std::to_string(test::ClosedPort("127.71.3.2"));

    CliResult result = RunCli({"port", "127.71.3.1", openPort, "--timeout-ms", "2000"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "reachable\n");
    EXPECT_EQ(result.Err, "ret=1\n127.71.3.1:" + openPort + " Sucess!\n");

    result = RunCli({"port", "127.71.3.2", closedPort});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "unreachable\n");
    EXPECT_EQ(result.Err, "ret=1\n127.71.3.2:" + closedPort + " Faile!\n");

    result = RunCli({"port", "255.255.255.255", openPort});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "unreachable\n");
    EXPECT_EQ(result.Err, "");
}

TEST(CliPing, LoopbackIsReachable) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a raw ICMP socket needs root";
    }
    const CliResult result = RunCli({"ping", "127.71.3.3", "--timeout-ms", "1000"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "reachable\n");
    EXPECT_EQ(result.Err, "");
}

TEST(CliLinkVerbs, BadArgumentsGiveOneLineAndExitTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"port", "not-an-address", "80"},
        {"port", "127.71.3.4", "65536"},
        {"port", "127.71.3.4"},
        {"port", "127.71.3.4", "80", "--timeout-ms", "soon"},
        {"ping"},
        {"ping", "127.0.0.01"},
        {"ping", "127.71.3.4", "--timeout-ms", "-5"},
    };
    for (const auto& arguments : cases) {
        const CliResult result = RunCli(arguments);
        const std::string shown = arguments.size() > 1 ? arguments[1] : arguments[0];
        EXPECT_EQ(result.ExitCode, 2) << shown;
        EXPECT_EQ(result.Out, "") << shown;
        EXPECT_EQ(result.Err.rfind("quenlor-cli: ", 0), 0u) << result.Err;
        EXPECT_EQ(result.Err.find('\n'), result.Err.size() - 1) << result.Err;
    }
}

TEST(CliLinkVerbs, HelpNamesTheDefaultTimeOut) {
    for (const char* verb : {"ping", "port"}) {
        const CliResult result = RunCli({verb, "--help"});
        EXPECT_EQ(result.ExitCode, 0) << verb;
        EXPECT_NE(result.Out.find("--timeout-ms"), std::string::npos) << verb;
        EXPECT_NE(result.Out.find("=1000"), std::string::npos) << verb;
    }
}

}  // namespace
}  // namespace quenlor

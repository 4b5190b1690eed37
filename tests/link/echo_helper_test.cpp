// quenlor-echo holds cap_net_raw: it must take addresses and a bounded time-out and nothing
// else, and a program that may open no ICMP socket must reach the network through it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/echo_request.h"

namespace quenlor {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Each row is an argument list without the program name. An empty list is taken, with a time-out
// of 20 ms and no addresses. The time-out may follow its option as the next argument or after an
// equals sign, but only once; 60000 is taken, while 0 and 60001 are refused.
TEST(EchoHelperArguments, OnlyAddressesAndABoundedTimeoutAreTaken) {
    const struct {
        Args Given;
        bool Taken;
        // Compared only in rows that are taken, as is Addresses; the zeros in refused rows are
        // fillers.
        int Timeout;
        std::size_t Addresses;
    } cases[] = {
        {{}, true, 20, 0},
        {{"127.0.0.1", "10.1.2.3"}, true, 20, 2},
        {{"--timeout-ms", "80", "127.0.0.1"}, true, 80, 1},
        {{"--timeout-ms=60000", "127.0.0.1"}, true, 60000, 1},
        {{"--timeout-ms=0"}, false, 0, 0},
        {{"--timeout-ms=60001"}, false, 0, 0},
        {{"--timeout-ms", "-5"}, false, 0, 0},
        {{"--timeout-ms"}, false, 0, 0},
        {{"--timeout-ms=5", "--timeout-ms=6"}, false, 0, 0},
        {{"--output", "/etc/shadow"}, false, 0, 0},
        {{"127.0.0.01"}, false, 0, 0},       // not the canonical text
        {{"255.255.255.255"}, false, 0, 0},  // never probed
        {{"127.0.0.1 "}, false, 0, 0},
        {{"/tmp/file"}, false, 0, 0},
        {{"-"}, false, 0, 0},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const std::string& arg : c.Given) {
            trace += "[" + arg + "]";
        }
        SCOPED_TRACE(trace);
        std::string error;
        const auto request = ParseEchoArguments(c.Given, error);
        EXPECT_EQ(request.has_value(), c.Taken);
        // The error text must be empty exactly when a request comes back, so a refusal always
        // carries a reason.
        EXPECT_EQ(error.empty(), c.Taken) << error;
        if (request) {
            EXPECT_EQ(request->TimeoutMs, c.Timeout);
            EXPECT_EQ(request->Addresses.size(), c.Addresses);
        }
    }
    std::string error;
    // Repeats count towards the limit: kEchoMaxAddresses copies of one address pass, one more does
    // not.
    EXPECT_TRUE(ParseEchoArguments(Args(kEchoMaxAddresses, "127.0.0.1"), error));
    EXPECT_FALSE(ParseEchoArguments(Args(kEchoMaxAddresses + 1, "127.0.0.1"), error));
}

TEST(EchoHelperArguments, AnswersReadBackOnlyForTheAddressesAsked) {
    // The first address comes twice with different answers, so answers must be matched by
    // position, not looked up by address.
    const Args addresses{"127.0.0.1", "127.0.0.2", "127.0.0.1"};
    const std::vector<EchoAnswer> answers{EchoAnswer::Reply, EchoAnswer::Silent, EchoAnswer::Other};
    const std::string text = FormatEchoAnswers(addresses, answers);
    EXPECT_EQ(text, "127.0.0.1 reply\n127.0.0.2 silent\n127.0.0.1 other\n");
    EXPECT_EQ(ParseEchoAnswers(addresses, text), answers);
    // In turn: the last newline cut off, a line too many, the first two addresses swapped, and
    // nothing at all. Output cut short must not pass for a full set of answers.
    for (const std::string& bad : {text.substr(0, text.size() - 1), text + "127.0.0.3 reply\n",
                                   std::string("127.0.0.2 reply\n127.0.0.1 silent\n127.0.0.1 "
                                               "other\n"),
                                   std::string()}) {
        EXPECT_FALSE(ParseEchoAnswers(addresses, bad)) << bad;
    }
}

// A user who may open no ICMP socket (nobody; ping_group_range admits none by default)
// pings through the helper beside quenlor-cli once the helper holds the capability, and
// without it says so. Needs root to grant it.
TEST(EchoHelperEndToEnd, AnUnprivilegedPingGoesThroughTheHelperBesideTheProgram) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "granting cap_net_raw needs root";
    }
    // If the file cannot be opened, these values stay, and 1 to 0 is an empty range, so the test
    // goes on.
    long low = 1;
    long high = 0;
    std::ifstream("/proc/sys/net/ipv4/ping_group_range") >> low >> high;
    // 65534 is the group the child takes below. Inside the range it could open a datagram ICMP
    // socket itself, and the ping would prove nothing about the helper.
    if (low <= 65534 && 65534 <= high) {
        GTEST_SKIP() << "ping_group_range admits nobody: it needs no helper";
    }
    std::string pattern = (fs::temp_directory_path() / "quenlor-echo-XXXXXX").string();
    // mkdtemp writes the final name into pattern, so the path may be read from it only after this
    // call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    // mkdtemp gives access to the owner alone; the child running as 65534 must be able to enter
    // the directory to start the programs.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    // The capability is granted to the copy, so the helper in the build directory stays as it was.
    for (const char* program : {"quenlor-cli", "quenlor-echo"}) {
        fs::copy_file(fs::path(QUENLOR_BIN_DIR) / program, dir / program);
    }
    // Returns the program's exit status, or -1 if a signal ended it. 3 and 4 mark a failed change
    // of user and a failed start, which keeps them apart from the 1 and 0 expected below.
    const auto pingAsNobody = [&dir] {
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string cli = (dir / "quenlor-cli").string();
            // The group must change first: after setuid the process no longer has the right to
            // change it.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(3);
            }
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(cli.c_str(), cli.c_str(), "ping", "127.0.163.2", "--timeout-ms", "200",
                    static_cast<char*>(nullptr));
            ::_exit(4);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string helper = (dir / "quenlor-echo").string();
    // Without the capability the helper cannot send either: no answer.
    EXPECT_EQ(pingAsNobody(), 1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("setcap", "setcap", "cap_net_raw+ep", helper.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // GTEST_SKIP returns from the test, so the directory has to be removed before it.
        fs::remove_all(dir);
        GTEST_SKIP() << "setcap failed here (no extended attributes?)";
    }
    // Only the helper's capability has changed since the first ping, so the new result is due to
    // it.
    EXPECT_EQ(pingAsNobody(), 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quenlor

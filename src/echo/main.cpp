// quenlor-echo: the only program of the package given cap_net_raw. It sends one ICMP echo to
// each address it is given and prints which answered, and does nothing else: no options but a
// bounded time-out, no environment, no file. Every capability but cap_net_raw is dropped at
// once, and that one too as soon as its socket is open.
//
//   quenlor-echo [--timeout-ms N] ADDRESS...   one "ADDRESS reply|other|silent" line each
//   quenlor-echo [--timeout-ms N]              exit 0 when an ICMP socket can be opened
//
// Exit 0 done, 1 no ICMP socket could be opened, 2 refused arguments.
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/echo_request.h"
#include "link/echo_round.h"
#include "link/probes.h"
#include "quenlor_version.h"
#include "text/standard_output.h"

namespace {

constexpr const char* kUsage =
    "Usage: quenlor-echo [--timeout-ms N] [ADDRESS...]\n"
    "One ICMP echo to each ADDRESS; prints \"ADDRESS reply|other|silent\" a line. Without an\n"
    "address: exit 0 when an ICMP socket can be opened. quenlor-cli runs it; it is the only\n"
    "program given cap_net_raw.\n";

// Permitted and effective sets cut to `keep` (a mask of the first 32 capabilities); the
// inheritable set emptied, so nothing it starts could gain one. No new privileges on exec.
void KeepCapabilities(unsigned keep) {
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return;
    }
    const unsigned held = data[0].permitted & keep;
    data[0] = {held, held, 0};
    data[1] = {0, 0, 0};
    (void)::syscall(SYS_capset, &header, data);
}

}  // namespace

int main(int argc, char** argv) {
    KeepCapabilities(1u << CAP_NET_RAW);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "--version") {
            std::fputs(arg == "--help" ? kUsage : "quenlor-echo " QUENLOR_VERSION "\n", stdout);
            std::_Exit(quenlor::FinishStandardOutput("quenlor-echo", 0));
        }
    }
    std::string error;
    const auto request = quenlor::ParseEchoArguments(args, error);
    if (!request) {
        std::fprintf(stderr, "quenlor-echo: %s\n", error.c_str());
        return 2;
    }
    quenlor::SetDiagnosticSink({});
    const auto answers = quenlor::EchoFromOwnSocket(request->Addresses, request->TimeoutMs,
                                                    [] { KeepCapabilities(0); });
    if (!answers) {
        std::fputs(
            "quenlor-echo: no ICMP socket may be opened (cap_net_raw or "
            "net.ipv4.ping_group_range)\n",
            stderr);
        return 1;
    }
    const std::string text = quenlor::FormatEchoAnswers(request->Addresses, *answers);
    quenlor::WriteStandardOutput(text.data(), text.size());
    // Out without exit handlers: there is nothing to release, and a sanitizer's leak check at
    // exit cannot inspect a process that its file capability makes non-dumpable.
    std::_Exit(quenlor::FinishStandardOutput("quenlor-echo", 0));
}

// ping and port: one reachability probe from the command line. The probe's diagnostic
// lines go to standard error, the answer alone to standard output, for scripts.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli_verbs.h"
#include "link/descriptors.h"
#include "link/ipv4_text.h"
#include "link/probe_text.h"
#include "link/probes.h"

namespace quenlor::cli {
namespace {

constexpr int kDefaultTimeoutMs = 1000;

struct LinkCheckArgs {
    std::string Address;
    int Port = 0;
    int TimeoutMs = kDefaultTimeoutMs;
};

// Built once on first use and shared by ping and port. Only the canonical dotted form passes, and
// the text is left as it is, so the probes get the address just as it was typed.
const CLI::Validator& DottedAddress() {
    static const CLI::Validator validator(
        [](std::string& text) {
            return ParseIpv4(text, Ipv4Form::Canonical)
                       ? std::string{}
                       : "not a dotted IPv4 address: \"" + text + "\"";
        },
        "IPV4");
    return validator;
}

void DiagnosticsToStandardError() {
    // The line is written byte for byte: no newline is added, and a percent sign in it is not read
    // as a format.
    SetDiagnosticSink(
        [](const std::string& line) { std::fwrite(line.data(), 1, line.size(), stderr); });
}

// The word and the exit code come from the same value, so a script can rely on either one.
int Answer(bool reachable) {
    std::puts(reachable ? "reachable" : "unreachable");
    return reachable ? kExitOk : kExitFailed;
}

// The option keeps a reference to args.TimeoutMs, so args must outlive the parsing; both callers
// hold it in a shared pointer.
void AddTimeout(CLI::App* verb, LinkCheckArgs& args, const std::string& meaning) {
    verb->add_option("--timeout-ms", args.TimeoutMs, meaning)
        ->default_val(kDefaultTimeoutMs)
        ->check(CLI::Range(0, 600000));
}

}  // namespace

// The flag adds the clause about TCP probes, so it should be true only where the caller did fall
// back to the ADB ports.
void SayEchoNotPermitted(bool probedAdbPorts) {
    std::fprintf(
        stderr,
        "quenlor-cli: no ICMP echo: this user may open no ICMP socket (it needs the "
        "CAP_NET_RAW capability, or a group within net.ipv4.ping_group_range)%s. "
        "Fix: sudo setcap cap_net_raw+ep on quenlor-echo (beside quenlor-cli, or in "
        "/usr/libexec/quenlor)\n",
        probedAdbPorts ? "; the ADB ports 5555, 5888 and 30016 were probed by TCP instead" : "");
}

void SayStopping(int running) {
    // Tells the operator that it is stopping and waiting for the given number of boxes to finish,
    // and that another Ctrl-C aborts at once.
    std::fprintf(stderr, "正在停止: 等待 %d 台完成 (再按 Ctrl-C 立即中止)\n", running);
}

void SayOutOfDescriptors() {
    std::fputs(
        "quenlor-cli: out of file descriptors: some probes or adb calls could not be made, so "
        "the result may lack boxes (raise the limit: ulimit -n)\n",
        stderr);
}

void AddLinkVerbs(CLI::App& app, VerbTable& verbs) {
    auto pingArgs = std::make_shared<LinkCheckArgs>();
    CLI::App* ping = app.add_subcommand(
        "ping", "Send one ICMP echo; prints reachable or unreachable, exit 0 or 1");
    ping->add_option("ADDRESS", pingArgs->Address, "Dotted IPv4 address")
        ->required()
        ->check(DottedAddress());
    AddTimeout(ping, *pingArgs, "Wait for each of up to 4 received packets, in milliseconds");
    verbs.Add(ping, [pingArgs] {
        DiagnosticsToStandardError();
        // Only a change in this count matters: a shortage from before the probe is not blamed on
        // it.
        const uint64_t shortages = DescriptorShortages();
        // A warning, not an end: the ping is still tried and its answer printed. The flag is false
        // because this verb probes no ADB ports instead.
        if (!EchoPermitted()) {
            SayEchoNotPermitted(false);
        }
        // The answer is printed before any word of a shortage, and the shortage does not alter the
        // exit code.
        const int exitCode = Answer(PingHost(pingArgs->Address, pingArgs->TimeoutMs));
        if (DescriptorShortages() != shortages) {
            SayOutOfDescriptors();
        }
        return exitCode;
    });

    auto portArgs = std::make_shared<LinkCheckArgs>();
    CLI::App* port = app.add_subcommand(
        "port", "Try one TCP connection; prints reachable or unreachable, exit 0 or 1");
    port->add_option("ADDRESS", portArgs->Address, "Dotted IPv4 address")
        ->required()
        ->check(DottedAddress());
    port->add_option("PORT", portArgs->Port, "TCP port")->required()->check(CLI::Range(0, 65535));
    AddTimeout(port, *portArgs, "Wait for the connection, in milliseconds");
    verbs.Add(port, [portArgs] {
        DiagnosticsToStandardError();
        // Taken before the probe, as in ping, so the comparison afterwards covers this one
        // connection.
        const uint64_t shortages = DescriptorShortages();
        const int exitCode =
            Answer(ProbeTcpPort(portArgs->Address, portArgs->Port, portArgs->TimeoutMs));
        if (DescriptorShortages() != shortages) {
            SayOutOfDescriptors();
        }
        return exitCode;
    });
}

}  // namespace quenlor::cli

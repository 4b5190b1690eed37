#pragma once
// What quenlor-echo, the one program given cap_net_raw, accepts and answers. It takes dotted
// IPv4 addresses and a bounded time-out, nothing else, so the capability serves echoes only.
// Pure; shared by the helper and the programs that start it.
#include <optional>
#include <string>
#include <vector>

namespace quenlor {

inline constexpr const char* kEchoHelperName = "quenlor-echo";
inline constexpr int kEchoMaxTimeoutMs = 60000;
inline constexpr std::size_t kEchoMaxAddresses = 256;  // a scan's /24

struct EchoRequest {
    std::vector<std::string> Addresses;  // none: only whether an ICMP socket can be opened
    int TimeoutMs = 20;
};

// "--timeout-ms N" or "--timeout-ms=N" (1 to kEchoMaxTimeoutMs, at most once) and up to
// kEchoMaxAddresses dotted addresses; anything else gives nothing and the reason in error.
std::optional<EchoRequest> ParseEchoArguments(const std::vector<std::string>& args,
                                              std::string& error);

// The argument vector for a request (the helper's path first).
std::vector<std::string> EchoArguments(const std::string& helper, const EchoRequest& request);

enum class EchoAnswer { Reply, Other, Silent };

// One line per address, in order: "ADDRESS reply|other|silent".
std::string FormatEchoAnswers(const std::vector<std::string>& addresses,
                              const std::vector<EchoAnswer>& answers);
// Nothing unless the text holds exactly those lines for these addresses.
std::optional<std::vector<EchoAnswer>> ParseEchoAnswers(const std::vector<std::string>& addresses,
                                                        const std::string& text);

}  // namespace quenlor

/*
 * Turns an echo request into an argument vector and back, and a list of answers into text lines
 * and back, so the starting program and the helper share one definition of each format. The
 * reading side is strict: arguments or answer text that depart from the expected form yield
 * nothing, not a partial result. Answer lines are matched by position, so both sides must use the
 * same address list in the same order.
 */
#include "link/echo_request.h"
#include "link/ipv4_text.h"

#include "link/icmp_packet.h"
#include "link/probe_text.h"

namespace quenlor {
namespace {

constexpr const char* kTimeoutOption = "--timeout-ms";

std::optional<int> TimeoutValue(const std::string& text) {
    // Five digits at most means std::stoi sees no more than 99999 and cannot overflow; the digit
    // test refuses signs and blanks. "00020" passes as 20.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int value = std::stoi(text);
    if (value < 1 || value > kEchoMaxTimeoutMs) {
        return std::nullopt;
    }
    return value;
}

// Four decimal numbers 0 to 255 without leading zeros, as the probes' own text gives them.
bool IsDotted(const std::string& text) {
    return text.size() <= 15 && ProbeTarget(text).has_value() &&
           FormatIpv4(*ProbeTarget(text)) == text;
}

// Both the writer and the reader of answers take their words from here, so a changed word stays
// consistent between them.
const char* AnswerName(EchoAnswer answer) {
    switch (answer) {
        case EchoAnswer::Reply:
            return "reply";
        case EchoAnswer::Other:
            return "other";
        case EchoAnswer::Silent:
            break;
    }
    return "silent";
}

}  // namespace

std::optional<EchoRequest> ParseEchoArguments(const std::vector<std::string>& args,
                                              std::string& error) {
    EchoRequest request;
    bool timeoutSeen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == kTimeoutOption || arg.starts_with(std::string(kTimeoutOption) + "=")) {
            const bool joined = arg != kTimeoutOption;
            if (!joined && i + 1 >= args.size()) {
                error = "--timeout-ms needs a value";
                return std::nullopt;
            }
            // The separate form steps i past the value, so the loop does not then read it as an
            // address. "--timeout-ms=" gives an empty value, which TimeoutValue refuses.
            const std::string value = joined ? arg.substr(arg.find('=') + 1) : args[++i];
            const std::optional<int> timeout = TimeoutValue(value);
            if (timeoutSeen || !timeout) {
                error = timeoutSeen
                            ? "--timeout-ms given twice"
                            : "--timeout-ms takes 1 to " + std::to_string(kEchoMaxTimeoutMs);
                return std::nullopt;
            }
            timeoutSeen = true;
            request.TimeoutMs = *timeout;
        } else if (IsDotted(arg)) {
            // Checked before the append, so the 256th address is accepted and the 257th ends the
            // parse.
            if (request.Addresses.size() == kEchoMaxAddresses) {
                error = "more than " + std::to_string(kEchoMaxAddresses) + " addresses";
                return std::nullopt;
            }
            request.Addresses.push_back(arg);
        } else {
            error = "neither an address nor --timeout-ms: argument " + std::to_string(i + 1);
            return std::nullopt;
        }
    }
    return request;
}

std::vector<std::string> EchoArguments(const std::string& helper, const EchoRequest& request) {
    std::vector<std::string> argv{
        helper, std::string(kTimeoutOption) + "=" + std::to_string(request.TimeoutMs)};
    argv.insert(argv.end(), request.Addresses.begin(), request.Addresses.end());
    return argv;
}

std::string FormatEchoAnswers(const std::vector<std::string>& addresses,
                              const std::vector<EchoAnswer>& answers) {
    std::string text;
    // Stops at the shorter list; addresses without an answer get no line, and ParseEchoAnswers
    // would then refuse the text.
    for (std::size_t i = 0; i < addresses.size() && i < answers.size(); ++i) {
        text += addresses[i] + " " + AnswerName(answers[i]) + "\n";
    }
    return text;
}

std::optional<std::vector<EchoAnswer>> ParseEchoAnswers(const std::vector<std::string>& addresses,
                                                        const std::string& text) {
    std::vector<EchoAnswer> answers;
    std::size_t at = 0;
    for (const std::string& address : addresses) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        bool matched = false;
        for (const EchoAnswer answer : {EchoAnswer::Reply, EchoAnswer::Other, EchoAnswer::Silent}) {
            if (line == address + " " + AnswerName(answer)) {
                answers.push_back(answer);
                matched = true;
            }
        }
        if (!matched) {
            return std::nullopt;
        }
    }
    // Text left after the last address is refused. With no addresses, only empty text passes,
    // giving an empty list and not nullopt.
    if (at != text.size()) {
        return std::nullopt;
    }
    return answers;
}

}  // namespace quenlor

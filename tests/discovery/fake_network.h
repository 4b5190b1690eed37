#pragma once
// A scripted network and adb client for discovery tests: hosts that answer pings or port
// 30306, open ports, and boxes whose adb connect and getprop replies are given. Every probe
// and command is recorded in order; safe to use from a scan's worker thread.
#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "discovery/box_hardware_id.h"
#include "link/command_runner.h"
#include "link/descriptors.h"
#include "link/probes.h"

namespace quenlor::test {

struct FakeHost {
    bool AnswersPing = false;
    std::set<int> OpenPorts;   // 30306 included when it accepts the stb port
    std::string ConnectReply;  // what "adb connect" prints for it; {endpoint} is filled in
    std::map<std::string, std::string> Properties;  // getprop name -> printed output
    std::string BoxIdAnswer;                        // what the box id line prints
};

class FakeNetwork : public Prober, public CommandRunner {
  public:
    std::map<std::string, FakeHost> Hosts;
    bool EchoAllowed = true;            // what EchoPermitted answers
    std::set<std::string> NoSocketFor;  // a TCP probe to these finds no descriptor left

    bool EchoPermitted() override { return EchoAllowed; }
    bool ProbeTcpPort(const std::string& address, int port, int /*timeoutMs*/) override {
        std::lock_guard<std::mutex> lock(mutex_);
        probes_.push_back("tcp " + address + ":" + std::to_string(port));
        if (NoSocketFor.count(address) != 0) {
            NoteDescriptorShortage();
            return false;
        }
        const auto host = Hosts.find(address);
        return host != Hosts.end() && host->second.OpenPorts.count(port) != 0;
    }
    bool PingHost(const std::string& address, int /*timeoutMs*/) override {
        std::lock_guard<std::mutex> lock(mutex_);
        probes_.push_back("ping " + address);
        const auto host = Hosts.find(address);
        return host != Hosts.end() && host->second.AnswersPing;
    }
    std::vector<bool> ProbeTcpPorts(const std::vector<Endpoint>& endpoints,
                                    int timeoutMs) override {
        NoteBatch(endpoints.size());
        return Prober::ProbeTcpPorts(endpoints, timeoutMs);
    }
    std::vector<bool> PingHosts(const std::vector<std::string>& addresses, int timeoutMs) override {
        NoteBatch(addresses.size());
        return Prober::PingHosts(addresses, timeoutMs);
    }

    using CommandRunner::Run;
    // The scan passes no options worth scripting: every line answers as the hosts say.
    CommandResult Run(const std::string& commandLine, const RunOptions&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(commandLine);
        CommandResult result{"", AdbInstalled};
        if (!AdbInstalled) {
            return result;
        }
        for (const auto& [address, host] : Hosts) {
            for (int port : host.OpenPorts) {
                const std::string endpoint = address + ":" + std::to_string(port);
                if (commandLine == "adb connect " + endpoint) {
                    result.Output = host.ConnectReply;
                    const std::size_t field = result.Output.find("{endpoint}");
                    if (field != std::string::npos) {
                        result.Output.replace(field, 10, endpoint);
                    }
                }
                if (commandLine == BoxIdLine(endpoint)) {
                    result.Output = host.BoxIdAnswer;
                }
                const std::string getprop = "adb -s " + endpoint + " shell getprop ";
                if (commandLine.starts_with(getprop)) {
                    const auto value = host.Properties.find(commandLine.substr(getprop.size()));
                    result.Output = value != host.Properties.end() ? value->second : "\n";
                }
            }
        }
        return result;
    }

    bool AdbInstalled = true;

    std::vector<std::string> Probes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return probes_;
    }
    std::vector<std::string> Commands() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    std::size_t LargestBatch() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return largestBatch_;
    }

  private:
    void NoteBatch(std::size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        largestBatch_ = std::max(largestBatch_, size);
    }

    mutable std::mutex mutex_;
    std::vector<std::string> probes_;
    std::vector<std::string> commands_;
    std::size_t largestBatch_ = 0;
};

// A CID of its own for each model name: 32 hex digits.
inline std::string FakeCid(const std::string& model) {
    std::string cid;
    for (const char c : model) {
        cid += "0123456789abcdef"[static_cast<unsigned char>(c) >> 4];
        cid += "0123456789abcdef"[static_cast<unsigned char>(c) & 15];
    }
    cid.resize(32, 'c');
    return cid;
}

// A box as the probe sees it: answers pings, one ADB port, connects, three properties, and
// a CID.
inline FakeHost FakeBox(int port, const std::string& model) {
    FakeHost host;
    host.AnswersPing = true;
    host.OpenPorts = {port};
    host.ConnectReply = "connected to {endpoint}\n";
    host.Properties = {{"ro.build.equipment", "EQ-" + model + "\r\r\n"},
                       {"ro.build.id", "ID-" + model + "\r\r\n"},
                       {"ro.product.model", model + "\r\r\n"}};
    host.BoxIdAnswer = FakeCid(model) + "\r\r\n\r\r\nProcessor\t: ARMv7\r\r\n";
    return host;
}

}  // namespace quenlor::test

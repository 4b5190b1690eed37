#pragma once
// A prober that answers from lists, for the Win32 tests.
#include <string>
#include <vector>

#include "link/probes.h"

namespace quenlor::wintest {

// Reachability without a network: the listed endpoints ("a.b.c.d:port") and pinged
// addresses answer, nothing else does.
class ListedProber final : public Prober {
  public:
    ListedProber(std::vector<std::string> open, std::vector<std::string> pinged)
        : open_(std::move(open)), pinged_(std::move(pinged)) {}
    bool ProbeTcpPort(const std::string& address, int port, int /*timeoutMs*/) override {
        return Has(open_, address + ":" + std::to_string(port));
    }
    bool PingHost(const std::string& address, int /*timeoutMs*/) override {
        return Has(pinged_, address);
    }

  private:
    static bool Has(const std::vector<std::string>& list, const std::string& item) {
        for (const auto& entry : list) {
            if (entry == item) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> open_;
    std::vector<std::string> pinged_;
};

}  // namespace quenlor::wintest

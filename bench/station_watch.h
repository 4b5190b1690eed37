/*
 * Wraps the system's runner and probes so that each request is noted and then passed on unchanged,
 * and stores the station's events with the moment they came in. The station drives all three from
 * its own threads while the bench reads them, so each log sits behind a mutex and is read as a
 * copy or one value. The logs only grow: a reader measures a window by taking a size or count
 * before it and comparing afterwards.
 */
#pragma once
// What station_bench watches a station through: the system's runner and probes, keeping what
// they were asked, and the station's events with the moment each was told.
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "link/command_runner.h"
#include "link/probes.h"
#include "station/station_events.h"

namespace quenlor::bench {

using SteadyClock = std::chrono::steady_clock;

// The system's runner, keeping every line it ran so a window of rounds can be looked into.
class KeepingRunner final : public CommandRunner {
  public:
    using CommandRunner::Run;
    CommandResult Run(const std::string& line, const RunOptions& options) override {
        std::string serial;
        for (const std::string& entry : options.Environment) {
            if (entry.rfind("ANDROID_SERIAL=", 0) == 0) {
                // The prefix is 15 characters long, so a call with ANDROID_SERIAL=x is kept as
                // "line (x)". Even an "adb devices" carrying a serial would then differ from the
                // bare line the bench counts as a listing.
                serial = " (" + entry.substr(15) + ")";
            }
        }
        {
            // The inner block frees the lock before the command runs; held longer, it would make
            // commands run one at a time. The line is kept first, so a command that fails is
            // logged too.
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line + serial);
        }
        return SystemRunner().Run(line, options);
    }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The system's probes, counting those sent to the boxes' addresses and to the others.
class CountingProbes final : public Prober {
  public:
    explicit CountingProbes(std::set<std::string> boxes) : boxes_(std::move(boxes)) {}
    bool ProbeTcpPort(const std::string& address, int port, int timeoutMs) override {
        Count(address);
        return inner_.ProbeTcpPort(address, port, timeoutMs);
    }
    bool PingHost(const std::string& address, int timeoutMs) override {
        Count(address);
        return inner_.PingHost(address, timeoutMs);
    }
    bool EchoPermitted() override { return inner_.EchoPermitted(); }
    std::vector<bool> ProbeTcpPorts(const std::vector<Endpoint>& endpoints,
                                    int timeoutMs) override {
        // Counted per endpoint before the batch goes out: an address listed twice counts twice,
        // and its time is that of the batch's start.
        for (const auto& endpoint : endpoints) {
            Count(endpoint.first);
        }
        return inner_.ProbeTcpPorts(endpoints, timeoutMs);
    }
    std::vector<bool> PingHosts(const std::vector<std::string>& addresses, int timeoutMs) override {
        for (const std::string& address : addresses) {
            Count(address);
        }
        return inner_.PingHosts(addresses, timeoutMs);
    }
    long long OfBoxes() const { return ofBoxes_.load(); }
    long long OfOthers() const { return ofOthers_.load(); }
    // The first probe of address at or after from: when a round reached a box that listened.
    std::optional<SteadyClock::time_point> FirstProbe(const std::string& address,
                                                      SteadyClock::time_point from) const {
        std::lock_guard<std::mutex> lock(mutex_);
        // Count reads the clock under the lock, so entries lie in time order and the first match
        // is the earliest.
        for (const auto& [at, probed] : boxProbes_) {
            if (at >= from && probed == address) {
                return at;
            }
        }
        return std::nullopt;
    }

  private:
    void Count(const std::string& address) {
        if (boxes_.count(address) == 0) {
            ++ofOthers_;
            return;
        }
        ++ofBoxes_;
        std::lock_guard<std::mutex> lock(mutex_);
        boxProbes_.emplace_back(SteadyClock::now(), address);
    }
    Prober& inner_ = SystemProbes();
    // Const after construction, so Count looks addresses up without the lock.
    const std::set<std::string> boxes_;
    mutable std::mutex mutex_;
    std::vector<std::pair<SteadyClock::time_point, std::string>> boxProbes_;
    std::atomic<long long> ofBoxes_{0};
    std::atomic<long long> ofOthers_{0};
};

struct Seen {
    station::EventKind Kind;
    std::string Address;
    SteadyClock::time_point At;
};

class EventLog {
  public:
    void Add(const station::StationEvent& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stamped under the lock, so the order of entries agrees with their times.
        seen_.push_back({event.Kind, event.Address, SteadyClock::now()});
    }
    std::vector<Seen> All() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    std::size_t Count(station::EventKind kind) const {
        std::size_t count = 0;
        // All() takes the lock itself; holding mutex_ here as well would deadlock, as std::mutex
        // is not recursive.
        for (const Seen& seen : All()) {
            count += seen.Kind == kind ? 1 : 0;
        }
        return count;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

}  // namespace quenlor::bench

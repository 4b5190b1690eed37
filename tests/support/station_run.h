#pragma once
// What the station's end-to-end tests share: `quenlor-cli station` started over a range of
// EC6108V9 boxes with a ledger of the test's own, its JSON events, and what each box holds.
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli_process.h"
#include "pool_bench.h"
#include "simulated_boxes.h"
#include "station_events.h"

namespace quenlor::test {

inline constexpr const char* kEc6108SerialLine = "seek=$((0x54))";  // the line carrying it

// Lines carrying a serial that box received.
inline std::size_t SerialLinesSent(const SimulatedBoxes& boxes, std::size_t box) {
    std::size_t sent = 0;
    for (const std::string& command : boxes.CommandLog(box)) {
        sent += command.find(kEc6108SerialLine) != std::string::npos ? 1 : 0;
    }
    return sent;
}

// The serial an EC6108V9 box holds; empty when none.
inline std::string StoredSerial(const SimulatedBoxes& boxes, std::size_t box) {
    const std::string stored = boxes.PartitionBytes(box, "mmcblk0p4", 0x54, 32);
    return stored.find_first_not_of('\0') == std::string::npos ? std::string() : stored;
}

// Every box given holds a serial of its own, or none.
inline void ExpectDistinctSerials(
    const std::vector<std::pair<const SimulatedBoxes*, std::size_t>>& boxes) {
    std::set<std::string> seen;
    for (const auto& [set, box] : boxes) {
        const std::string stored = StoredSerial(*set, box);
        if (!stored.empty()) {
            EXPECT_TRUE(seen.insert(stored).second) << "on two boxes: " << stored;
        }
    }
}

// A ledger with a pool, the folder the station runs in, and its output. `at` names host n of
// the test's own range.
struct StationRun : PoolBench {
    explicit StationRun(std::function<std::string(int)> at) : HostAddress(std::move(at)) {}

    std::function<std::string(int)> HostAddress;
    std::string Out = Dir + "/station.jsonl";

    static std::string PoolSerial(int n) { return NumberedSerial("00112233445566778899aabb", n); }
    void Import(int count) { PoolBench::Import(count, PoolSerial); }

    pid_t Start(int first, int last, const std::vector<std::string>& more = {"--until-idle", "3"}) {
        std::vector<std::string> args = {
            "station",       "--start", HostAddress(first), "--end", HostAddress(last),
            "--interval-ms", "300",     "--format",         "json",  "--ledger",
            Ledger};
        args.insert(args.end(), more.begin(), more.end());
        return StartCli(args, Dir, Out);
    }

    std::string Said() const { return ReadWholeFile(Out) + ReadWholeFile(Out + ".err"); }
};

}  // namespace quenlor::test

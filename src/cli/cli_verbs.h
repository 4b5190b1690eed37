#pragma once
// Each verb family lives in its own file and registers its subcommands here; main() parses
// the command line once and runs the one subcommand that was given.
#include <CLI/CLI.hpp>

#include <functional>
#include <vector>

namespace quenlor::cli {

// Exit codes shared by every verb.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

class VerbTable {
  public:
    // run returns the process exit code.
    void Add(CLI::App* subcommand, std::function<int()> run) {
        entries_.push_back({subcommand, std::move(run)});
    }
    const auto& Entries() const { return entries_; }

  private:
    struct Entry {
        CLI::App* subcommand;
        std::function<int()> run;
    };
    std::vector<Entry> entries_;
};

// The one line each of these notices gets on standard error; probedAdbPorts tells that the
// ADB ports were probed in place of the echo.
void SayEchoNotPermitted(bool probedAdbPorts);
void SayOutOfDescriptors();
// "正在停止: 等待 N 台完成 (再按 Ctrl-C 立即中止)": the first Ctrl-C of a batch or a station.
void SayStopping(int running);

void AddSerialVerbs(CLI::App& app, VerbTable& verbs);     // serial, settings
void AddLinkVerbs(CLI::App& app, VerbTable& verbs);       // ping, port
void AddBurnVerbs(CLI::App& app, VerbTable& verbs);       // burn, models
void AddDiscoveryVerbs(CLI::App& app, VerbTable& verbs);  // probe, scan
void AddConsoleVerbs(CLI::App& app, VerbTable& verbs);    // recognize, import
void AddLedgerVerbs(CLI::App& app, VerbTable& verbs);     // pool, pool import, ledger
void AddBatchVerbs(CLI::App& app, VerbTable& verbs);      // batch
void AddReadVerbs(CLI::App& app, VerbTable& verbs);       // read
void AddStationVerbs(CLI::App& app, VerbTable& verbs);    // station

}  // namespace quenlor::cli

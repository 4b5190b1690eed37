// What the ledger adds to one burn: taking the next serial from the pool, writing the burn's
// record and marking the serial burnt, on an SQLite file, on a PostgreSQL server of the
// benchmark's own (Unix socket, same machine) and on the Windows build's journal file (built
// here too), which replays the whole file at every take: once with a pool of BURNS serials,
// once with 10000 more. Also the reuse check for a typed serial.
//   ledger_bench [BURNS]   (default 500)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "open_test_ledger.h"
#include "postgres_server.h"
#include "sample_record.h"

namespace quenlor::bench {
namespace {

using Clock = std::chrono::steady_clock;

std::string Serial(int n) {
    char text[33];
    std::snprintf(text, sizeof text, "%032X", n + 1);  // never an all-zero MAC
    return text;
}

ledger::LedgerRecord Record(const std::string& serial) {
    return ledger::SampleRecord(serial, ledger::kOutcomeSucceeded,
                                ledger::FormatUtcTime(std::chrono::system_clock::now()));
}

struct Figures {
    double Median = 0;
    double P95 = 0;
    double Mean = 0;
};

Figures Measure(int count, const std::function<void(int)>& step) {
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        step(i);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    Figures f;
    for (double m : ms) {
        f.Mean += m / count;
    }
    std::sort(ms.begin(), ms.end());
    f.Median = ms[ms.size() / 2];
    f.P95 = ms[ms.size() * 95 / 100];
    return f;
}

void Run(const char* name, const std::string& location, int burns, int spare = 0) {
    auto book = ledger::OpenTestLedger(location);
    std::vector<std::string> serials;
    for (int i = 0; i < burns + spare; ++i) {
        serials.push_back(Serial(i));
    }
    book->ImportSerials(serials);
    std::vector<std::string> taken(static_cast<std::size_t>(burns));
    const Figures take =
        Measure(burns, [&](int i) { taken[static_cast<std::size_t>(i)] = *book->ReserveNext(); });
    const Figures record = Measure(burns, [&](int i) {
        book->AddRecord(Record(taken[static_cast<std::size_t>(i)]), ledger::PoolChange::MarkBurnt);
    });
    const Figures reuse = Measure(burns, [&](int i) { (void)book->FindSucceeded(Serial(i)); });
    const auto line = [name](const char* what, const Figures& f) {
        std::printf("%-12s %-28s median %6.2f ms  p95 %6.2f ms  mean %6.2f ms\n", name, what,
                    f.Median, f.P95, f.Mean);
    };
    line("take next serial", take);
    line("record + mark burnt", record);
    line("reuse check", reuse);
}

}  // namespace
}  // namespace quenlor::bench

int main(int argc, char** argv) {
    const int burns = argc > 1 ? std::max(20, std::atoi(argv[1])) : 500;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("quenlor-ledger-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    try {
        quenlor::bench::Run("sqlite", (folder / "ledger.db").string(), burns);
        quenlor::test::PostgresServer server;
        quenlor::bench::Run("postgresql", server.NewDatabase(), burns);
        quenlor::bench::Run("journal", "journal:" + (folder / "a.csv").string(), burns);
        quenlor::bench::Run("journal+10k", "journal:" + (folder / "b.csv").string(), burns, 10000);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ledger_bench: %s\n", e.what());
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::filesystem::remove_all(folder);
    return 0;
}

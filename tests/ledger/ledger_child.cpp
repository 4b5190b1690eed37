// A second process on a ledger (a location, or "journal:PATH"), for the tests of what
// processes do to each other:
//   ledger_child LOCATION take N GOFILE   waits for GOFILE, takes N serials, prints each
//   ledger_child LOCATION hold FILE       takes one serial, writes it to FILE, sleeps
//   ledger_child LOCATION churn           takes, records and marks burnt until killed
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ledger/ledger.h"
#include "open_test_ledger.h"
#include "sample_record.h"

using namespace quenlor::ledger;

namespace {

LedgerRecord Record(const std::string& serial) {
    return SampleRecord(serial, kOutcomeSucceeded, FormatUtcTime(std::chrono::system_clock::now()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const std::string mode = argv[2];
    try {
        auto ledger = OpenTestLedger(argv[1]);
        if (mode == "take" && argc == 5) {
            while (!std::filesystem::exists(argv[4])) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            for (int i = std::stoi(argv[3]); i > 0; --i) {
                const auto serial = ledger->ReserveNext();
                std::printf("%s\n", serial ? serial->c_str() : "none");
            }
            return 0;
        }
        if (mode == "hold" && argc == 4) {
            const auto serial = ledger->ReserveNext();
            std::ofstream(std::string(argv[3]) + ".part") << serial.value_or("none") << "\n";
            std::filesystem::rename(std::string(argv[3]) + ".part", argv[3]);
            std::this_thread::sleep_for(std::chrono::minutes(5));
            return 0;
        }
        if (mode == "churn") {
            for (;;) {
                const auto serial = ledger->ReserveNext();
                if (!serial) {
                    return 0;
                }
                ledger->AddRecord(Record(*serial), PoolChange::MarkBurnt);
            }
        }
    } catch (const LedgerError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}

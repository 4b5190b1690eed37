#include "cli/burn_ledger.h"

#include <cstdio>

#include "burn/serial_rules.h"
#include "cli/cli_verbs.h"
#include "ledger/burn_record.h"
#include "ledger/ledger_text.h"
#include "ledger/location_secret.h"
#include "settings/settings.h"

namespace quenlor::cli {

void AddLedgerLocationOption(CLI::App* verb, std::string& location) {
    verb->add_option("--ledger", location,
                     "Ledger file or postgresql:// URL (default: config.ini's Ledger, else " +
                         std::string(ledger::kPlatformLedgerFile) + ")");
}

std::unique_ptr<ledger::Ledger> OpenLedgerOrSay(const std::string& location) {
    try {
        const std::string resolved = ledger::ResolveLocation(location, kConfigFileName);
        if (ledger::CarriesPassword(resolved)) {
            std::fprintf(stderr, "quenlor-cli: warning: %s\n", ledger::kPasswordInLocationWarning);
        }
        return ledger::OpenLedger(resolved);
    } catch (const ledger::LedgerError& e) {
        std::fprintf(stderr, "quenlor-cli: %s\n", e.what());
        return nullptr;
    }
}

void AddBurnLedgerOptions(CLI::App* burn, BurnLedgerArgs& args) {
    AddLedgerLocationOption(burn, args.Location);
    burn->add_flag("--no-ledger", args.NoLedger, "Record nothing and take nothing from the pool");
    burn->add_flag("--allow-reuse", args.AllowReuse,
                   "Burn a serial that the ledger shows as burnt before");
}

std::optional<int> BurnLedger::Prepare(std::string& serial) {
    const bool next = serial == kNextSerial;
    if (args_.NoLedger) {
        if (next) {
            std::fputs(
                "quenlor-cli: burn: --serial next takes from the ledger's pool; drop "
                "--no-ledger\n",
                stderr);
            return kExitUsage;
        }
        return std::nullopt;
    }
    ledger_ = OpenLedgerOrSay(args_.Location);
    if (!ledger_) {
        std::fputs("quenlor-cli: burn: nothing burnt; --no-ledger burns without a record\n",
                   stderr);
        return kExitFailed;
    }
    try {
        if (next) {
            if (!ledger_->HasPool()) {
                std::fputs("quenlor-cli: burn: this ledger keeps no serial pool\n", stderr);
                return kExitFailed;
            }
            const std::optional<std::string> taken = ledger::ReserveUnburnt(*ledger_);
            if (!taken) {
                std::fprintf(stderr, "%s\n", kMsgPoolEmpty);
                return kExitPoolEmpty;
            }
            serial = *taken;
            taken_ = true;
            std::printf("serial: %s\n", serial.c_str());
            std::fflush(stdout);
            return std::nullopt;
        }
        if (const auto earlier = ledger_->FindSucceeded(serial)) {
            if (!args_.AllowReuse) {
                std::fprintf(stderr,
                             "%s\nquenlor-cli: burn refused; --allow-reuse burns it again\n",
                             ledger::ReuseQuestion(*earlier).c_str());
                return kExitReuseRefused;
            }
            reuse_ = true;
        }
    } catch (const ledger::LedgerError& e) {
        std::fprintf(stderr, "quenlor-cli: %s\n", e.what());
        return kExitFailed;
    }
    return std::nullopt;
}

void BurnLedger::Finish(const WriteRequest& request, const WriteResult& result) {
    if (!ledger_) {
        return;
    }
    try {
        const ledger::PoolChange change = result.Outcome == WriteOutcome::Succeeded
                                              ? ledger::PoolChange::MarkBurnt
                                          : taken_ ? ledger::PoolChange::Release
                                                   : ledger::PoolChange::None;
        ledger_->AddRecord(
            ledger::MakeBurnRecord(request, result, ledger::BenchName(kConfigFileName),
                                   std::chrono::system_clock::now(), reuse_),
            change);
    } catch (const ledger::LedgerError& e) {
        std::fprintf(stderr, "quenlor-cli: not recorded: %s\n", e.what());
    }
}

}  // namespace quenlor::cli

#include "cli/burn_ledger.h"

#include <algorithm>
#include <cstdio>

#include "burn/box_identity.h"
#include "burn/model_table.h"
#include "burn/recipes.h"
#include "burn/serial_rules.h"
#include "cli/cli_verbs.h"
#include "cli/interrupt.h"
#include "ledger/burn_record.h"
#include "ledger/ledger_text.h"
#include "ledger/location_secret.h"
#include "ledger/location_tls.h"
#include "ledger/record_path.h"
#include "ledger/record_spool.h"
#include "settings/settings.h"

namespace quenlor::cli {

namespace {

// One verb runs per process: its --create, wherever among the verbs it was given.
bool g_createLedger = false;

ledger::OpenOptions OptionsFromSettings(bool create) {
    const Settings stored = LoadSettings();
    ledger::OpenOptions options;
    options.Create = create || g_createLedger;
    options.Limits = {stored.LedgerLockTimeoutMs, stored.LedgerStatementTimeoutMs,
                      stored.LedgerIdleTimeoutMs};
    options.RequireVerifiedTls = stored.RequireVerifiedTls != 0;
    return options;
}

}  // namespace

void AddLedgerLocationOption(CLI::App* verb, std::string& location) {
    verb->add_option("--ledger", location,
                     "Ledger file or postgresql:// URL (default: config.ini's Ledger, else " +
                         std::string(ledger::kPlatformLedgerFile) + ")");
    verb->add_flag("--create", g_createLedger,
                   "Make the ledger file when it does not exist yet (pool import always may)");
}

std::string SpoolPathFor(const std::string& location) {
    return ledger::SpoolPath(ledger::ResolveLocation(location, kConfigFileName), kConfigFileName);
}

std::unique_ptr<ledger::Ledger> OpenLedgerOrSay(const std::string& location, bool create) {
    try {
        const std::string resolved = ledger::ResolveLocation(location, kConfigFileName);
        if (ledger::CarriesPassword(resolved)) {
            std::fprintf(stderr, "quenlor-cli: warning: %s\n", ledger::kPasswordInLocationWarning);
        }
        const ledger::OpenOptions options = OptionsFromSettings(create);
        if (!options.RequireVerifiedTls &&
            ledger::TlsOf(resolved) == ledger::ServerTls::Unverified) {
            std::fprintf(stderr, "quenlor-cli: warning: %s\n", ledger::kUnverifiedTlsWarning);
        }
        auto book = ledger::OpenLedger(resolved, {}, options);
        book->SetParty(ledger::BenchName(kConfigFileName), ledger::OperatorName(kConfigFileName));
        const int added = ledger::ReplaySpool(*book, SpoolPathFor(location));
        if (added > 0) {
            std::fprintf(stderr, "quenlor-cli: %d spooled record(s) added to the ledger\n", added);
        }
        return book;
    } catch (const ledger::LedgerError& e) {
        std::fprintf(stderr, "quenlor-cli: %s\n", e.what());
        return nullptr;
    }
}

std::unique_ptr<ledger::Ledger> OpenPoolLedgerOrSay(const std::string& location, const char* verb) {
    std::unique_ptr<ledger::Ledger> ledger = OpenLedgerOrSay(location);
    if (!ledger) {
        std::fprintf(stderr, "quenlor-cli: %s: nothing burnt\n", verb);
        return nullptr;
    }
    return ledger;
}

int ManyBoxesExit(const char* verb, bool interrupted, int notRecorded, bool anyFailed,
                  bool poolRanOut) {
    if (interrupted && notRecorded == 0) {
        std::fprintf(stderr, "quenlor-cli: %s interrupted; the boxes under way were finished\n",
                     verb);
        return kExitInterrupted;
    }
    if (poolRanOut) {
        std::fprintf(stderr, "%s\n", kMsgPoolEmpty);
    }
    if (notRecorded > 0) {
        std::fprintf(stderr, "quenlor-cli: %s: %s (%d)\n", verb, ledger::kMsgNotRecorded,
                     notRecorded);
        return kExitNotRecorded;
    }
    if (anyFailed) {
        return kExitFailed;
    }
    return poolRanOut ? kExitPoolEmpty : kExitOk;
}

void AddBurnLedgerOptions(CLI::App* burn, BurnLedgerArgs& args) {
    AddLedgerLocationOption(burn, args.Location);
    burn->add_flag("--no-ledger", args.NoLedger, "Record nothing and take nothing from the pool");
    burn->add_flag("--allow-reuse", args.AllowReuse,
                   "Burn a serial that the ledger shows as burnt before");
    burn->add_flag("--overwrite", args.Overwrite,
                   "Burn a box that already holds a serial the ledger shows as burnt");
}

std::optional<int> BurnLedger::Prepare(WriteRequest& request) {
    std::string& serial = request.SerialText;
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
    ledger::BoxRef box = ledger::BoxFor(request.Address, request.ModelIndex);
    try {
        if (next) {
            if (HeldForABoxHere(box.Address)) {
                box.BoxId = BoxIdHere(box);
            }
            const std::optional<std::string> taken = ledger::TakeForBox(*ledger_, box);
            if (!taken) {
                std::fprintf(stderr, "%s\n", kMsgPoolEmpty);
                return kExitPoolEmpty;
            }
            serial = *taken;
            std::printf("serial: %s\n", serial.c_str());
            std::fflush(stdout);
        } else if (IsHexSerial(serial) && serial.size() == kSerialLength) {
            // A typed serial goes through the pool too: one another burn has taken, or that
            // may sit on another box, is not burnt here.
            ledger::SerialClaim claim = ledger_->ClaimSerial(serial, box);
            using Result = ledger::SerialClaim::Result;
            if (claim.Outcome == Result::InUse && claim.Holder.Box.Address == box.Address &&
                !claim.Holder.Box.BoxId.empty()) {
                // Held for a box last seen here: the operator's retry, if the box there now is
                // that box.
                box.BoxId = BoxIdHere(box);
                claim = ledger_->ClaimSerial(serial, box);
            }
            if (claim.Outcome == Result::InUse || claim.Outcome == Result::Retired) {
                std::fprintf(stderr, "%s\n",
                             claim.Outcome == Result::InUse
                                 ? ledger::InUseText(claim.Holder).c_str()
                                 : "串号已作废");
                return kExitReuseRefused;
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
        }
    } catch (const ledger::LedgerError& e) {
        std::fprintf(stderr, "quenlor-cli: %s\nquenlor-cli: burn: nothing burnt\n", e.what());
        return kExitFailed;
    }
    request.BeforeCarrying =
        ledger::GuardedSentHook(*ledger_, serial, box, args_.Overwrite, alreadyBurnt_);
    request.DuringCarrying = ledger::LeaseKeeper(*ledger_, box.Address);
    return std::nullopt;
}

bool BurnLedger::HeldForABoxHere(const std::string& address) {
    const std::vector<ledger::PoolEntry> held = ledger_->Held();
    return std::any_of(held.begin(), held.end(), [&](const ledger::PoolEntry& entry) {
        return entry.Box.Address == address && !entry.Box.BoxId.empty();
    });
}

std::string BurnLedger::BoxIdHere(const ledger::BoxRef& box) {
    // A serial is held for a box last seen at this address: the box there now says who it is
    // (its own serial back only to that box). The burn reads it again before its first write.
    SetDiagnosticSink({});
    return ReadBoxIdentity(RecipeForModel(FindModel(box.Model)), box.Address, SystemRunner(),
                           SystemProbes())
        .BoxId;
}

std::optional<int> BurnLedger::Refused(const std::string& boxId) {
    if (!alreadyBurnt_->has_value()) {
        return std::nullopt;
    }
    if (ledger::IsDuplicate(**alreadyBurnt_, boxId)) {
        // Not a box burnt before but a copy of another box's identity: the operator must
        // see to it, as to a failure.
        std::fprintf(stderr,
                     "%s\nquenlor-cli: burn refused; --overwrite gives this box a serial of its "
                     "own\n",
                     ledger::DuplicateText(**alreadyBurnt_).c_str());
        return kExitFailed;
    }
    std::fprintf(stderr,
                 "%s\nquenlor-cli: burn refused; --overwrite burns the new serial over it\n",
                 ledger::AlreadyBurntText(**alreadyBurnt_).c_str());
    return kExitReuseRefused;
}

bool BurnLedger::Finish(const WriteRequest& request, const WriteResult& result) {
    if (args_.NoLedger) {
        return true;
    }
    if (alreadyBurnt_->has_value()) {
        // Nothing was written: the serial goes back and no burn is recorded.
        try {
            ledger_->Release(request.SerialText);
        } catch (const ledger::LedgerError&) {
        }
        return true;
    }
    const ledger::RecordResult recorded =
        ledger::RecordOrSpool(ledger_.get(),
                              {ledger::BurnRecordChange(request, result, *ledger_,
                                                        std::chrono::system_clock::now(), reuse_)},
                              SpoolPathFor(args_.Location));
    if (!recorded.Recorded) {
        std::fprintf(stderr, "quenlor-cli: %s (%s)%s\n", ledger::kMsgNotRecorded,
                     recorded.Error.c_str(),
                     recorded.Spooled ? "; kept in the spool for the next open" : "");
    }
    return recorded.Recorded;
}

}  // namespace quenlor::cli

#include "ledger/burn_record.h"

#include "burn/model_table.h"
#include "burn/recipes.h"
#include "burn/serial_rules.h"

namespace quenlor::ledger {

std::string VerificationName(Verification check) {
    switch (check) {
        case Verification::Verified:
            return "verified";
        case Verification::Mismatch:
            return "mismatch";
        case Verification::Unverifiable:
            return "unverifiable";
        case Verification::Off:
            break;
    }
    return "off";
}

LedgerRecord MakeBurnRecord(const WriteRequest& request, const WriteResult& result,
                            const std::string& bench, std::chrono::system_clock::time_point time,
                            bool reuse) {
    LedgerRecord record;
    record.Time = FormatUtcTime(time);
    record.Bench = bench;
    record.Address = request.Address;
    record.Recipe = RecipeForModel(request.ModelIndex);
    record.Port = RecipePort(record.Recipe);
    if (request.ModelIndex >= 0 && request.ModelIndex < kModelCount) {
        record.Model = ModelTable[static_cast<std::size_t>(request.ModelIndex)].Name;
    }
    record.Serial = request.SerialText;
    switch (result.Outcome) {
        case WriteOutcome::Succeeded:
            record.Outcome = kOutcomeSucceeded;
            break;
        case WriteOutcome::InvalidSerial:
            record.Outcome = kOutcomeInvalidSerial;
            break;
        case WriteOutcome::Failed:
            record.Outcome = kOutcomeFailed;
            break;
    }
    if (result.Outcome != WriteOutcome::InvalidSerial) {
        record.Mac = SerialToMac(request.SerialText);
    }
    record.Verification = VerificationName(result.Check);
    record.Detail = result.Detail;
    record.Reuse = reuse;
    record.PreviousSerial = result.PreviousSerial;
    record.PreviousMac = result.PreviousMac;
    record.BoxId = result.BoxId;
    return record;
}

std::optional<std::string> ReserveUnburnt(Ledger& ledger) {
    std::vector<std::string> taken = ReserveUnburnt(ledger, 1);
    return taken.empty() ? std::nullopt : std::optional<std::string>(std::move(taken[0]));
}

std::vector<std::string> ReserveUnburnt(Ledger& ledger, int count) {
    std::vector<std::string> kept;
    while (static_cast<int>(kept.size()) < count) {
        const int asked = count - static_cast<int>(kept.size());
        const std::vector<std::string> taken = ledger.ReserveSeveral(asked);
        for (const std::string& serial : taken) {
            if (ledger.FindSucceeded(serial)) {
                ledger.MarkBurnt(serial);
            } else {
                kept.push_back(serial);
            }
        }
        if (static_cast<int>(taken.size()) < asked) {
            break;
        }
    }
    return kept;
}

}  // namespace quenlor::ledger

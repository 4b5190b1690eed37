// 读取 over the system's adb client: the box's identity by its model's read forms, and the
// ledger's latest record of the serial it holds.
#include <utility>

#include "burn/box_identity.h"
#include "burn/model_table.h"
#include "link/run_command.h"
#include "ui/dialog_services.h"

namespace quenlor::ui {
namespace {

class SystemBoxReader final : public BoxReader {
  public:
    explicit SystemBoxReader(std::shared_ptr<LedgerService> ledger) : ledger_(std::move(ledger)) {}
    BoxReading Read(const std::string& address, int modelIndex) override {
        const BoxIdentity identity =
            ReadBoxIdentity(RecipeForModel(modelIndex), address, SystemRunner(), SystemProbes());
        BoxReading reading;
        reading.Readable = identity.Readable;
        reading.Serial = identity.Serial;
        reading.Mac = identity.Mac;
        reading.Note = identity.Note;
        reading.Failure = identity.Failure;
        reading.BoxId = identity.BoxId;
        if (!identity.Serial.empty() && ledger_ && ledger_->OpenError().empty()) {
            reading.Latest = ledger_->LatestRecord(identity.Serial);
        }
        return reading;
    }

  private:
    std::shared_ptr<LedgerService> ledger_;
};

}  // namespace

std::shared_ptr<BoxReader> MakeSystemBoxReader(std::shared_ptr<LedgerService> ledger) {
    return std::make_shared<SystemBoxReader>(std::move(ledger));
}

}  // namespace quenlor::ui

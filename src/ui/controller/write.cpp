// The write button and the end of the dialog: the burn runs off the window's thread while the
// window takes no input, and its outcome comes back to the window's thread.
#include <chrono>
#include <utility>

#include "burn/model_table.h"
#include "ledger/record_path.h"
#include "ui/address_text.h"
#include "ui/dialog_workers.h"
#include "ui/quenlor_dlg.h"
#include "ui/status_texts.h"

namespace quenlor::ui {
namespace {

// How long closing the window waits for a burn or restart before leaving it to run out.
constexpr auto kShutdownGrace = std::chrono::seconds(2);

}  // namespace

bool CQuenlorDlg::RefusedWhileBusy() {
    const char* running = scanRunning_                       ? kMsgScanRunning
                          : writeRunning_ || restartRunning_ ? kMsgWriteRunning
                          : batchRunning_                    ? kMsgBatchRunning
                          : readRunning_                     ? kMsgReadRunning
                          : stationRunning_                  ? kMsgStationRunning
                                                             : nullptr;
    if (running != nullptr) {
        view_.ShowMessage(running, MessageKind::Info);
    }
    return running != nullptr;
}

bool CQuenlorDlg::RefusedWithoutAdb() {
    // Without the client every box would be listed with a blank identity, or fail alike: one
    // message naming what to install instead.
    if (!services_.Runner || AdbCanStart(*services_.Runner)) {
        return false;
    }
    const std::string text = AdbMissingText();
    view_.SetText(kIdStatusScan, kMsgAdbNotFound);
    view_.ShowMessage(text, MessageKind::Stop);
    return true;
}

std::string CQuenlorDlg::TargetAddress() {
    const AddressNumbers numbers = view_.GetAddress(kIdBoxAddress);
    return numbers == AddressNumbers{} ? std::string() : FormatAddress(numbers);
}

bool CQuenlorDlg::RefusedWithoutTarget(const std::string& address, int modelIndex) {
    // Nothing runs and nothing is recorded: no recipe fits a box of an unknown kind.
    if (address.empty()) {
        view_.ShowMessage(kMsgNoTarget, MessageKind::Warning);
        view_.SetFocus(kIdResultList);
        return true;
    }
    if (modelIndex < 0 || modelIndex >= kModelCount) {
        view_.ShowMessage(kMsgNoModel, MessageKind::Warning);
        view_.SetFocus(kIdModelCombo);
        return true;
    }
    return false;
}

void CQuenlorDlg::OnWriteSerial() {
    if (RefusedWhileBusy()) {
        return;
    }
    ReadControls();
    WriteRequest request;
    request.SerialText = SerialText;
    request.Address = TargetAddress();
    request.ModelIndex = view_.GetComboSelection(kIdModelCombo);
    for (const ResultRow& row : results_) {
        if (row.Record.Address == request.Address) {
            request.ExpectedBoxId = row.Record.BoxId;
        }
    }
    if (RefusedWithoutTarget(request.Address, request.ModelIndex)) {
        return;
    }
    // Stored at the press, also when the reuse question or the pool refuses the write next.
    services_.Settings->Write("CurrentIP", request.Address);
    services_.Settings->Write("CurrentModel", std::to_string(request.ModelIndex));
    request.RebootAfterWrite = RebootAfterWrite;
    request.Verify = VerifyAfterWrite;
    bool reuse = false;
    if (!ConfirmReuse(request.SerialText, reuse)) {
        return;
    }
    StartWrite(request, reuse, false);
}

void CQuenlorDlg::StartWrite(WriteRequest request, bool reuse, bool overwrite) {
    writeRunning_ = true;
    writeSerial_ = request.SerialText;
    // The field stays open to the scanner while the burn runs: the next label replaces the
    // serial being burnt whole instead of joining it.
    if (view_.GetText(kIdSerialField) == request.SerialText) {
        view_.SetText(kIdSerialField, request.SerialText);
    }
    view_.SetBusy(true);
    BoxStarted(request.Address, {}, std::string(ModelNameOf(request.ModelIndex)),
               request.SerialText);
    // Everything the burn thread touches is shared with it, so it stays valid if the window
    // closes and the thread is left to finish on its own.
    const auto workers = workers_;
    const auto burns = services_.Burns;
    const auto ledger = LedgerOpen() ? services_.Ledger : nullptr;
    workers->StartThread([workers, burns, ledger, request, reuse, overwrite]() mutable {
        // A serial another bench is burning, or that may sit on another box, is not burnt here.
        const auto alreadyBurnt = std::make_shared<std::optional<ledger::LedgerRecord>>();
        if (ledger) {
            if (std::string refused = ledger->Claim(request, overwrite, alreadyBurnt);
                !refused.empty()) {
                WriteResult result;
                result.Message = kMsgBurnFailed;
                result.Detail = std::move(refused);
                workers->Post([result, address = request.Address](CQuenlorDlg& dlg) {
                    dlg.FinishWrite(result, {}, address, true);
                });
                return;
            }
        }
        // CurrentIP and CurrentModel were stored at the press.
        auto writeSetting = [](const std::string&, const std::string&) {};
        // Posted before the outcome, so the window counts the restart as running from the
        // moment the write is over until the restart thread posts its end.
        auto startRestart = [workers, burns] {
            workers->Post([](CQuenlorDlg& dlg) { dlg.restartRunning_ = true; });
            workers->StartThread([workers, burns] {
                burns->Restart();
                workers->Post([](CQuenlorDlg& dlg) { dlg.restartRunning_ = false; });
            });
        };
        const WriteResult result = burns->Write(request, writeSetting, startRestart);
        if (ledger && alreadyBurnt->has_value()) {
            // The box keeps what it holds; the serial goes back as the command line's refusal
            // gives it back, and nothing is recorded of a burn that did not happen.
            ledger->GiveBack(request.SerialText);
            request.BeforeCarrying = {};
            request.DuringCarrying = {};
            workers->Post(
                [request, reuse, earlier = **alreadyBurnt, boxId = result.BoxId](CQuenlorDlg& dlg) {
                    dlg.AskOverwrite(request, reuse, earlier, boxId);
                });
            return;
        }
        const bool recorded = ledger && ledger->Record(request, result, reuse);
        workers->Post(
            [result, serial = request.SerialText, address = request.Address,
             recorded](CQuenlorDlg& dlg) { dlg.FinishWrite(result, serial, address, recorded); });
    });
}

void CQuenlorDlg::AskOverwrite(const WriteRequest& request, bool reuse,
                               const ledger::LedgerRecord& earlier, const std::string& boxId) {
    writeRunning_ = false;
    view_.SetBusy(false);
    workers_->ReapFinished();
    // A box holding the serial of another box's record shares that box's identity: red, with
    // the alarm, not the calm green of a box burnt before.
    const bool duplicate = ledger::IsDuplicate(earlier, boxId);
    const std::string found = duplicate ? ledger::DuplicateText(earlier)
                                        : ledger::AlreadyBurntText(earlier, services_.LocalTime);
    BoxFinished(request.Address, duplicate ? TileState::Failed : TileState::AlreadyBurnt,
                earlier.Serial, found, duplicate ? found : std::string{});
    if (view_.AskYesNo(found + kOverwriteQuestionEnd)) {
        // Claimed afresh: another bench may have taken the serial while the question was open.
        StartWrite(request, reuse, true);
        return;
    }
    // The serial went back to the pool and another bench may have burnt meanwhile.
    MarkSerialRows();
    ShowOutcome(kMsgNotOverwritten, found);
}

void CQuenlorDlg::FinishWrite(const WriteResult& result, const std::string& serial,
                              const std::string& address, bool recorded) {
    writeRunning_ = false;
    view_.SetBusy(false);
    workers_->ReapFinished();
    if (result.Outcome == WriteOutcome::InvalidSerial) {
        // The box was not touched: its tile says why and counts nothing.
        BoxFinished(address, TileState::Waiting, {}, result.Message, {});
    } else if (result.Outcome == WriteOutcome::Succeeded) {
        BoxFinished(address, TileState::Succeeded, serial, result.Message, result.Detail);
    } else {
        // A serial never sent went back to the pool and may be the next box's.
        BoxFinished(address, TileState::Failed,
                    ledger::ChangeFor(result) == ledger::PoolChange::Hold ? serial : std::string{},
                    BurnFailureWords(result.Failure, result.Detail), result.Detail);
    }
    // A label scanned while the burn ran is the operator's next serial: the list's next one
    // does not replace it.
    const std::string shown = view_.GetText(kIdSerialField);
    const bool scannedMeanwhile = !shown.empty() && shown == waitingSerial_;
    if (result.Outcome == WriteOutcome::Succeeded) {
        // A second Enter must not burn the next serial into the box just burnt.
        view_.ClearAddress(kIdBoxAddress);
    }
    // Another bench's burns and this one's pool change show too, before the move to the next.
    MarkSerialRows();
    AfterBurnInList(serial, result.Outcome, !scannedMeanwhile);
    if (result.Outcome == WriteOutcome::Succeeded && view_.GetText(kIdSerialField) == serial) {
        // No serial followed it in the list: the one just burnt must not wait for a next box.
        filledSerial_.clear();
    }
    OnFormChanged();
    // The board's words for a failure; adb's own line stays in the status bar and the tile.
    const std::string words = result.Outcome == WriteOutcome::Failed
                                  ? BurnFailureWords(result.Failure, result.Detail)
                                  : result.Detail;
    std::string text = result.Message;
    if (!words.empty()) {
        text += "\n" + words;
    }
    std::string logged = text;
    if (words != result.Detail && !result.Detail.empty()) {
        logged += "\n" + result.Detail;
    }
    if (services_.Ledger && !recorded) {
        text += std::string("\n") + kMsgNotRecorded;
        logged += std::string("\n") + kMsgNotRecorded;
    }
    // Kept in the status bar too, for an operator who dismissed the box too quickly.
    ShowOutcome(result.Message, logged.substr(result.Message.size()));
    view_.ShowMessage(
        text, result.Outcome == WriteOutcome::Succeeded ? MessageKind::Info : MessageKind::Warning);
}

void CQuenlorDlg::Shutdown() {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    // No further box of a batch starts; the running ones are recorded as their adb calls end.
    if (batchStop_) {
        batchStop_->store(true);
    }
    if (stationStop_) {
        stationStop_->store(true);
    }
    // A burn or scan waiting on adb would otherwise hold the program past the grace below,
    // and its adb would outlive the window.
    if (services_.EndChildren) {
        services_.EndChildren();
    }
    services_.Scans->Stop();
    workers_->Detach(std::chrono::steady_clock::now() + kShutdownGrace);
    scanRunning_ = false;
    writeRunning_ = false;
    restartRunning_ = false;
    batchRunning_ = false;
    readRunning_ = false;
    stationRunning_ = false;
}

}  // namespace quenlor::ui

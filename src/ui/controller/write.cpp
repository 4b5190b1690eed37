// The write button: the burn runs off the window's thread while the window takes no input,
// and its outcome comes back to the window's thread; the box's restart after it.
#include <atomic>
#include <memory>
#include <utility>

#include "burn/model_table.h"
#include "ledger/record_path.h"
#include "ui/address_text.h"
#include "ui/dialog_workers.h"
#include "ui/quenlor_dlg.h"
#include "ui/status_texts.h"

namespace quenlor::ui {

bool CQuenlorDlg::RefusedWhileBusy() {
    const char* running = BusyMessage(state_);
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
    state_ = WindowState::Writing;
    const auto restart = std::make_shared<std::atomic<bool>>(false);
    restart_ = restart;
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
    workers->StartThread([workers, burns, ledger, restart, request, reuse, overwrite]() mutable {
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
        // Set before the outcome is posted, so the write ends in Restarting when the restart
        // still runs then; the restart's end, whenever it comes, is posted.
        auto startRestart = [workers, burns, restart] {
            restart->store(true);
            workers->StartThread([workers, burns, restart] {
                burns->Restart();
                restart->store(false);
                workers->Post([restart](CQuenlorDlg& dlg) {
                    if (dlg.restart_ == restart && dlg.state_ == WindowState::Restarting) {
                        dlg.state_ = WindowState::Idle;
                    }
                });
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
    EndWrite();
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

void CQuenlorDlg::EndWrite() {
    state_ = restart_ && restart_->load() ? WindowState::Restarting : WindowState::Idle;
}

void CQuenlorDlg::FinishWrite(const WriteResult& result, const std::string& serial,
                              const std::string& address, bool recorded) {
    EndWrite();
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

}  // namespace quenlor::ui

// The batch burn: the chosen rows of the result list burnt on a thread of the dialog's, each
// recognised box with the next free serial of the pool; the rows' state column and the
// counters in the status bar follow the boxes as they finish.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "burn/model_recognition.h"
#include "burn/model_table.h"
#include "ledger/ledger_lookup.h"
#include "ledger/ledger_text.h"
#include "ui/dialog_workers.h"
#include "ui/quenlor_dlg.h"
#include "ui/status_texts.h"

namespace quenlor::ui {
namespace {

std::string ConfirmText(int boxes, bool chosen, int unrecognised, long long freeSerials) {
    std::string text = "批量烧写 " + std::to_string(boxes) + " 台机顶盒" +
                       (chosen ? "（所选的行）" : "（列表中全部）");
    if (unrecognised > 0) {
        text += "（另有 " + std::to_string(unrecognised) + " 台型号未识别，将跳过）";
    }
    return text + "，串号池剩余 " + std::to_string(freeSerials) + " 个。开始？";
}

}  // namespace

void CQuenlorDlg::OnBatchBurn() {
    if (RefusedWhileBusy()) {
        return;
    }
    const std::shared_ptr<ledger::Ledger> pool =
        LedgerOpen() ? services_.Ledger->PoolLedger() : nullptr;
    if (!pool || !services_.Runner || !services_.Probes) {
        view_.ShowMessage(kMsgBatchNeedsPool, MessageKind::Warning);
        return;
    }

    // One selected row is what a double-click leaves behind, not a choice of boxes: the batch
    // then burns the whole bench. Rows chosen on purpose are several.
    std::vector<int> rows = view_.SelectedRows(kIdResultList);
    const bool chosen = rows.size() > 1;
    if (!chosen) {
        rows.clear();
        for (int row = 0; row < view_.RowCount(kIdResultList); ++row) {
            rows.push_back(row);
        }
    }
    // The rows carry what the scan learnt, so nothing is identified again. A host that only
    // answered the echo has no ADB port and is no box.
    std::vector<DeviceRecord> boxes;
    std::vector<int> numbers;   // each box's row, by the number that stays with it
    std::vector<bool> skipped;  // no model recognised
    for (const int row : rows) {
        const ResultRow* result = ResultShownAt(row);
        if (result == nullptr || result->Record.Port.empty()) {
            continue;
        }
        const DeviceRecord& record = result->Record;
        skipped.push_back(RecognizeModel(record.Equipment, record.BuildId, record.Model) ==
                          kModelNotRecognised);
        boxes.push_back(record);
        numbers.push_back(result->Number);
    }
    const int unrecognised = static_cast<int>(std::count(skipped.begin(), skipped.end(), true));
    const int recognised = static_cast<int>(boxes.size()) - unrecognised;
    if (recognised == 0) {
        view_.ShowMessage(boxes.empty() ? kMsgBatchNoBoxes : kMsgModelUnknown,
                          MessageKind::Warning);
        return;
    }
    const std::optional<long long> freeSerials = ledger::FreeSerials(*pool);
    if (!freeSerials || *freeSerials == 0) {
        view_.ShowMessage(freeSerials ? ledger::kMsgPoolEmpty : kMsgBatchNeedsPool,
                          MessageKind::Warning);
        return;
    }
    if (RefusedWithoutAdb()) {
        return;
    }
    if (!view_.AskYesNo(ConfirmText(recognised, chosen, unrecognised, *freeSerials))) {
        return;
    }

    ReadControls();
    batch::BatchOptions options;
    options.Verify = VerifyAfterWrite;
    options.Reboot = RebootAfterWrite;
    options.Bench = services_.Ledger->Bench();

    state_ = WindowState::Batch;
    batchStop_ = std::make_shared<std::atomic<bool>>(false);
    batchSucceeded_ = 0;
    batchFailed_ = 0;
    batchFree_ = freeSerials;
    batchTold_.clear();
    batchUnfinished_ = recognised;
    batchJobs_ = std::max(1, options.Jobs);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        batch::BoxResult waiting;
        if (skipped[i]) {
            waiting.State = batch::BoxState::Unrecognised;
        }
        ShowBatchState(numbers[i], BatchStateText(waiting),
                       skipped[i] ? TileState::Skipped : TileState::Waiting, {});
    }
    ShowBatchCounters();

    // The thread keeps alive everything it uses, so a batch the window stopped waiting for
    // still finishes its boxes and their records.
    const auto workers = workers_;
    const auto runner = services_.Runner;
    const auto probes = services_.Probes;
    const std::string spool = services_.Ledger->SpoolPath();
    const auto ledgerService = services_.Ledger;
    const auto stop = batchStop_;
    workers->StartThread([workers, runner, probes, ledgerService, pool, stop, boxes, numbers,
                          options, spool] {
        batch::BatchEvents events;
        events.OnStarted = [workers, &numbers](std::size_t index, const batch::BoxResult& box) {
            workers->Post([number = numbers[index], box](CQuenlorDlg& dlg) {
                dlg.ShowBatchState(number, kBatchRunningState, TileState::Burning, {});
                dlg.BoxStarted(box.Box.Address, box.Box.Port,
                               std::string(ModelNameOf(box.ModelIndex)), box.Serial);
            });
        };
        // Called once the box's record is written, so the pool's count includes it.
        events.OnFinished = [workers, &numbers, &pool](std::size_t index,
                                                       const batch::BoxResult& box) {
            const std::optional<long long> left = ledger::FreeSerials(*pool);
            workers->Post([number = numbers[index], box, left](CQuenlorDlg& dlg) {
                --dlg.batchUnfinished_;
                if (dlg.state_ == WindowState::BatchClosing && dlg.closingWait_ > 0) {
                    --dlg.closingWait_;
                }
                dlg.ShowBatchState(number, BatchStateText(box), TileStateOf(box.State), box.Detail);
                dlg.BoxFinished(box.Box.Address, TileStateOf(box.State), box.BoxSerial,
                                TileWordsOf(box), box.Detail);
                dlg.batchTold_.insert(box.Box.Address);
                if (box.State == batch::BoxState::Succeeded) {
                    ++dlg.batchSucceeded_;
                } else if (box.State == batch::BoxState::Failed) {
                    ++dlg.batchFailed_;
                }
                dlg.batchFree_ = left;
                dlg.ShowBatchCounters();
                dlg.board_.SetPool(left, left && *left < dlg.poolLowWarning_);
                dlg.DrawCounters();
            });
        };
        const batch::BatchReport report = batch::RunBatch(
            boxes, options, {*runner, *probes, *pool, {}, stop.get(), spool}, events);
        const std::optional<long long> left = ledger::FreeSerials(*pool);
        workers->Post(
            [numbers, report, left](CQuenlorDlg& dlg) { dlg.FinishBatch(numbers, report, left); });
    });
}

void CQuenlorDlg::ShowBatchState(int number, const std::string& text, TileState state,
                                 const std::string& hover) {
    if (number < 1 || number > static_cast<int>(results_.size())) {
        return;
    }
    results_[static_cast<std::size_t>(number - 1)].State = text;
    // Found by its number rather than its place: the operator may sort the list meanwhile.
    if (const int row = ShownRowOf(number); row >= 0) {
        view_.SetCellText(kIdResultList, row, kColumnState, text);
        const TileColours colours = ColoursOf(state, state == TileState::Failed);
        view_.SetCellLook(kIdResultList, row, kColumnState,
                          {colours.Background, colours.Text,
                           hover.empty() || hover == text ? text : text + "\n" + hover});
    }
}

void CQuenlorDlg::ShowBatchCounters() {
    std::string text = BatchCountersText(batchSucceeded_, batchFailed_, batchFree_);
    if (state_ == WindowState::BatchClosing) {
        text = std::string(kMsgBatchStopping) + " · " + text;
    }
    view_.SetText(kIdStatusScan, text);
}

void CQuenlorDlg::FinishBatch(const std::vector<int>& numbers, const batch::BatchReport& report,
                              std::optional<long long> freeSerials) {
    workers_->ReapFinished();
    // The report has the last word: boxes that never started, or failed before their burn
    // (the pool could not be read), sent no event.
    int succeeded = 0;
    int failed = 0;
    int unrecognised = 0;
    int alreadyBurnt = 0;
    for (std::size_t i = 0; i < report.Boxes.size() && i < numbers.size(); ++i) {
        const batch::BoxResult& box = report.Boxes[i];
        ShowBatchState(numbers[i], BatchStateText(box), TileStateOf(box.State), box.Detail);
        if (batchTold_.count(box.Box.Address) == 0) {
            BoxFinished(box.Box.Address, TileStateOf(box.State), box.BoxSerial, TileWordsOf(box),
                        box.Detail);
        }
        succeeded += box.State == batch::BoxState::Succeeded ? 1 : 0;
        failed +=
            box.State == batch::BoxState::Failed || box.State == batch::BoxState::Duplicate ? 1 : 0;
        unrecognised += box.State == batch::BoxState::Unrecognised ? 1 : 0;
        alreadyBurnt += box.State == batch::BoxState::AlreadyBurnt ? 1 : 0;
    }
    batchSucceeded_ = succeeded;
    batchFailed_ = failed;
    batchFree_ = freeSerials;
    const bool closing = state_ == WindowState::BatchClosing;
    state_ = WindowState::Idle;
    ShowBatchCounters();
    view_.FitColumns(kIdResultList);
    MarkSerialRows();

    std::string message = report.Stopped ? "批量烧写已停止" : "批量烧写结束";
    std::string detail =
        "成功 " + std::to_string(succeeded) + " 台，失败 " + std::to_string(failed) + " 台";
    if (unrecognised > 0) {
        detail += "，跳过 " + std::to_string(unrecognised) + " 台（型号未识别）";
    }
    if (alreadyBurnt > 0) {
        detail += "，跳过 " + std::to_string(alreadyBurnt) + " 台（已烧写）";
    }
    if (report.PoolRanOut) {
        detail += std::string("\n") + ledger::kMsgPoolEmpty;
    }
    ShowOutcome(message, detail);
    if (closing) {
        view_.CloseWindow();
        return;
    }
    view_.ShowMessage(message + "\n" + detail,
                      failed > 0 || report.PoolRanOut ? MessageKind::Warning : MessageKind::Info);
}

}  // namespace quenlor::ui

// The station in the window: its switch, its events on the board, its end, and 重试 of a box it
// watches. The station runs on a thread of the dialog's; its events come back to the window's
// thread.
#include <memory>
#include <string>
#include <utility>

#include "discovery/scan_plan.h"
#include "ledger/ledger_lookup.h"
#include "ledger/ledger_text.h"
#include "station/station.h"
#include "ui/dialog_workers.h"
#include "ui/quenlor_dlg.h"
#include "ui/status_texts.h"

namespace quenlor::ui {
namespace {

std::string StationLine(const std::vector<std::string>& addresses, int intervalMs) {
    if (addresses.empty()) {
        return "工位模式：范围为空";
    }
    return "工位模式：监视 " + addresses.front() + " - " + addresses.back() + "（" +
           std::to_string(addresses.size()) + " 个地址），每 " +
           std::to_string(intervalMs / 1000.0).substr(0, 3) + " 秒一轮";
}

}  // namespace

void CQuenlorDlg::OnTileRetry(const std::string& address) {
    const Tile* tile = board_.Find(address);
    if (tile == nullptr || tile->State != TileState::Failed) {
        return;
    }
    // Only the station can burn a box again by itself; a batch's or a single burn's failure
    // is retried from the classic page, where the operator chooses the serial.
    if (!StationRuns(state_) || !station_ || !station_->Retry(address)) {
        view_.ShowMessage("只有工位模式中的机顶盒可以在此重试；请在“烧写”页重新烧写。",
                          MessageKind::Info);
        return;
    }
    board_.Acknowledge(address);
    board_.TileAt(address).Words = "等待重试";
    DrawBoard();
}

void CQuenlorDlg::OnStationSwitch() {
    if (StationRuns(state_)) {
        // The boxes under way finish and are recorded; no new one starts.
        stationStop_->store(true);
        if (boardView_ != nullptr) {
            boardView_->ShowStation(true, "工位模式正在停止，等待烧写中的机顶盒完成…");
        }
        return;
    }
    if (RefusedWhileBusy()) {
        return;
    }
    const std::shared_ptr<ledger::Ledger> pool =
        LedgerOpen() ? services_.Ledger->PoolLedger() : nullptr;
    if (!pool || !services_.Runner || !services_.Probes) {
        view_.ShowMessage(kMsgStationNeedsPool, MessageKind::Warning);
        return;
    }
    const std::optional<long long> freeSerials = ledger::FreeSerials(*pool);
    if (!freeSerials || *freeSerials == 0) {
        view_.ShowMessage(freeSerials ? ledger::kMsgPoolEmpty : kMsgStationNeedsPool,
                          MessageKind::Warning);
        return;
    }
    if (RefusedWithoutAdb()) {
        return;
    }
    ReadControls();
    ComputeScanRange();
    station::StationOptions options;
    options.Addresses = PlanScanAddresses(ScanModeChoice, ScanRange);
    options.Probe.StbOnly = StbOnlyChecked;
    options.Probe.ProbeTimeoutMs = services_.ProbeTimeoutMs;
    options.IntervalMs = stationIntervalMs_;
    options.PoolLowWarning = poolLowWarning_;
    options.AbsentRounds = stationAbsentRounds_;
    options.Batch.Verify = VerifyAfterWrite;
    options.Batch.Reboot = RebootAfterWrite;
    options.Batch.Bench = services_.Ledger->Bench();
    const std::string line = StationLine(options.Addresses, options.IntervalMs);

    const auto workers = workers_;
    station::StationCallbacks callbacks;
    callbacks.OnEvent = [workers, pool](const station::StationEvent& event) {
        std::optional<long long> left;
        const bool finished =
            event.Kind == station::EventKind::Succeeded || event.Kind == station::EventKind::Failed;
        if (finished) {
            left = ledger::FreeSerials(*pool);
        }
        workers->Post([event, left, finished](CQuenlorDlg& dlg) {
            dlg.ShowStationEvent(event);
            if (finished) {
                dlg.board_.SetPool(left, left && *left < dlg.poolLowWarning_);
                dlg.DrawCounters();
            }
        });
    };
    callbacks.OnPoolLow = [workers](long long poolLeft) {
        workers->Post([poolLeft](CQuenlorDlg& dlg) {
            dlg.board_.SetPool(poolLeft, true);
            dlg.DrawCounters();
        });
    };
    station_ = std::make_shared<station::Station>(
        std::move(options),
        station::StationDependencies{
            *services_.Runner, *services_.Probes, *pool, {}, services_.Ledger->SpoolPath()},
        std::move(callbacks));
    stationStop_ = std::make_shared<std::atomic<bool>>(false);
    state_ = WindowState::Station;
    board_.SetPool(freeSerials, *freeSerials < poolLowWarning_);
    if (boardView_ != nullptr) {
        boardView_->ShowStation(true, line);
    }
    DrawBoard();
    view_.SetText(kIdStatusScan, line);

    // The thread keeps the station and what it uses alive, so a window that stopped waiting
    // still lets the running boxes finish and be recorded.
    const auto station = station_;
    const auto stop = stationStop_;
    const auto runner = services_.Runner;
    const auto probes = services_.Probes;
    const auto ledgerService = services_.Ledger;
    workers->StartThread([workers, station, stop, runner, probes, ledgerService, pool] {
        const station::StationSummary summary = station->Run(*stop);
        workers->Post([summary](CQuenlorDlg& dlg) {
            dlg.FinishStation(summary.PoolRanOut, summary.Stopped);
        });
    });
}

void CQuenlorDlg::ShowStationEvent(const station::StationEvent& event) {
    switch (event.Kind) {
        case station::EventKind::Arrived: {
            Tile& tile = board_.NewBoxAt(event.Address);
            tile.Port = event.Port;
            tile.Model = event.Model;
            tile.Station = true;
            DrawBoard();
            return;
        }
        case station::EventKind::Burning:
            BoxStarted(event.Address, event.Port, event.Model, event.Serial);
            board_.TileAt(event.Address).Station = true;
            return;
        case station::EventKind::Succeeded:
            BoxFinished(event.Address, TileState::Succeeded, event.BoxSerial, event.Detail, {});
            MarkSerialRows();
            return;
        case station::EventKind::Failed:
            BoxFinished(event.Address, TileState::Failed, event.BoxSerial,
                        BurnFailureWords(event.Failure, event.Detail), event.Detail);
            MarkSerialRows();
            return;
        case station::EventKind::Skipped: {
            if (event.Outcome == batch::BoxStateName(batch::BoxState::Duplicate)) {
                BoxFinished(event.Address, TileState::Failed, event.BoxSerial, event.Detail,
                            event.Detail);
                return;
            }
            const bool burnt = event.Outcome == batch::BoxStateName(batch::BoxState::AlreadyBurnt);
            BoxFinished(event.Address, burnt ? TileState::AlreadyBurnt : TileState::Skipped,
                        event.BoxSerial, burnt ? event.Detail : SkippedText(event.Detail), {});
            return;
        }
        case station::EventKind::Left: {
            Tile& tile = board_.TileAt(event.Address);
            tile.State = TileState::Left;
            tile.Alarm = false;
            DrawBoard();
            return;
        }
    }
}

void CQuenlorDlg::FinishStation(bool poolRanOut, bool stopped) {
    const bool closing = state_ == WindowState::StationClosing;
    state_ = WindowState::Idle;
    workers_->ReapFinished();
    station_.reset();
    const std::string line = poolRanOut ? std::string("工位模式已停止：") + ledger::kMsgPoolEmpty
                             : stopped ? std::string("工位模式已停止")
                                       : std::string("工位模式已结束");
    if (boardView_ != nullptr) {
        boardView_->ShowStation(false, line);
    }
    view_.SetText(kIdStatusScan, line);
    MarkSerialRows();
    if (closing) {
        view_.CloseWindow();
        return;
    }
    if (poolRanOut) {
        if (boardView_ != nullptr) {
            boardView_->Beep();
        }
        view_.ShowMessage(line, MessageKind::Warning);
    }
}

}  // namespace quenlor::ui

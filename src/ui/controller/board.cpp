// The bench board: tiles for every box the station, a batch or a single burn touched, and
// the counters (the station's own part is in controller/station.cpp).
#include <string>

#include "ui/quenlor_dlg.h"
#include "ui/status_texts.h"

namespace quenlor::ui {

TileState TileStateOf(batch::BoxState state) {
    switch (state) {
        case batch::BoxState::Succeeded:
            return TileState::Succeeded;
        case batch::BoxState::Failed:
        case batch::BoxState::Duplicate:  // red, with the alarm: the operator must see to it
            return TileState::Failed;
        case batch::BoxState::AlreadyBurnt:
            return TileState::AlreadyBurnt;
        case batch::BoxState::Unrecognised:
        case batch::BoxState::NotStarted:
            break;
    }
    return TileState::Skipped;
}

std::string TileWordsOf(const batch::BoxResult& box) {
    switch (box.State) {
        case batch::BoxState::Failed:
            return BurnFailureWords(box.Failure, box.Detail);
        case batch::BoxState::Unrecognised:
            return SkippedText(batch::kDetailUnrecognised);
        case batch::BoxState::NotStarted:
            return SkippedText(box.Detail);
        case batch::BoxState::Succeeded:
        case batch::BoxState::AlreadyBurnt:
        case batch::BoxState::Duplicate:
            break;
    }
    return box.Detail;
}

void CQuenlorDlg::AttachBoard(BoardView* board) {
    boardView_ = board;
    if (boardView_ != nullptr) {
        const bool running = StationRuns(state_);
        boardView_->ShowStation(running, running ? "" : "工位模式未运行");
        ShowPoolCount();
        DrawBoard();
    }
}

void CQuenlorDlg::ShowPoolCount() {
    // Whenever a pool is open, not only in station mode: a single burn or a batch runs it low
    // just as well.
    const std::optional<ledger::PoolCounts> counts =
        LedgerOpen() ? services_.Ledger->Counts() : std::nullopt;
    const std::optional<long long> left =
        counts ? std::optional<long long>(counts->Free) : std::nullopt;
    board_.SetPool(left, left && *left < poolLowWarning_);
    DrawCounters();
}

void CQuenlorDlg::BoxStarted(const std::string& address, const std::string& port,
                             const std::string& model, const std::string& serial) {
    if (address.empty()) {
        return;
    }
    Tile& tile = board_.TileAt(address);
    tile.Port = port.empty() ? tile.Port : port;
    tile.Model = model.empty() ? tile.Model : model;
    tile.Serial = serial;
    tile.State = TileState::Burning;
    tile.Alarm = false;
    board_.Started(services_.Now());
    tile.Words.clear();
    tile.Raw.clear();
    DrawBoard();
}

void CQuenlorDlg::BoxFinished(const std::string& address, TileState state,
                              const std::string& serial, const std::string& words,
                              const std::string& raw) {
    if (address.empty()) {
        return;
    }
    Tile& tile = board_.TileAt(address);
    // The serial the box holds, or none: never the one tried and given back to the pool.
    tile.Serial = serial;
    tile.Words = words;
    tile.Raw = raw;
    if (state == TileState::Waiting) {
        // The box was not touched (an invalid serial): nothing to count or beep about.
        tile.State = state;
    } else if (board_.Finish(address, state, services_.Now()) && boardView_ != nullptr) {
        boardView_->Beep();
    }
    DrawBoard();
    if (ClosingWhenDone(state_)) {
        ShowClosingNotice();
    }
}

void CQuenlorDlg::DrawBoard() {
    if (boardView_ == nullptr) {
        return;
    }
    boardView_->ShowTiles(board_.Tiles());
    DrawCounters();
}

void CQuenlorDlg::DrawCounters() {
    if (boardView_ != nullptr) {
        boardView_->ShowCounters(board_.Counters(services_.Now()));
    }
}

void CQuenlorDlg::OnTilePicked(const std::string& address) {
    const Tile* tile = board_.Find(address);
    if (tile == nullptr) {
        return;
    }
    board_.Acknowledge(address);
    if (boardView_ != nullptr) {
        std::string text = tile->Address + (tile->Port.empty() ? "" : ":" + tile->Port) + "  " +
                           tile->Model + "  " + TileStateWord(tile->State);
        if (!tile->Serial.empty()) {
            text += "\n串号: " + tile->Serial;
        }
        if (!tile->Words.empty()) {
            text += "\n" + tile->Words;
        }
        if (!tile->Raw.empty() && tile->Raw != tile->Words) {
            text += "\n详细: " + tile->Raw;
        }
        boardView_->ShowTileDetail(text);
    }
    DrawBoard();
}

void CQuenlorDlg::OnClearBoard() {
    // Its counters are the running work's: a scan, a read or a restart leave them alone.
    if (BatchRuns(state_) || StationRuns(state_) || state_ == WindowState::Writing) {
        view_.ShowMessage(BusyMessage(state_), MessageKind::Info);
        return;
    }
    board_.Clear();
    if (boardView_ != nullptr) {
        boardView_->ShowTileDetail({});
    }
    DrawBoard();
}

}  // namespace quenlor::ui

#pragma once
// The passive side of the bench board and the ledger page: what the controller asks of a
// toolkit beyond the classic form. The Qt window shows both as tabs; the Win32 window as
// modeless windows, which attach while they are open. Every call is made on the window's
// thread; texts are UTF-8 and plain.
#include <string>
#include <vector>

#include "ui/bench_board.h"

namespace quenlor::ui {

// A tile as a view draws it: every line, colour and menu entry decided before it gets there.
struct ShownTile : Tile {
    // Address, state, model, serial and, when there are any, the words: one a line, the
    // second (the state) in larger type.
    std::vector<std::string> Lines;
    std::string Tip;  // on hover: the words, with the burn's own detail when it says more
    TileColours Colours;
    // The tile's one menu entry, 重试, for a failed box the station watches; empty: no menu.
    std::string RetryEntry;
};
ShownTile ShowTile(const Tile& tile);

// The counters' four texts; PoolLow shows the third in red.
struct ShownCounters : BoardCounters {
    std::string SucceededText;
    std::string FailedText;
    std::string FreeText;
    std::string PerHourText;
};
ShownCounters ShowCounters(const BoardCounters& counters);

class BoardView {
  public:
    virtual ~BoardView() = default;

    // The whole board, each time something on it changes: a few dozen tiles at most, drawn
    // as ShowTile makes them.
    void ShowTiles(const std::vector<Tile>& tiles);
    void ShowCounters(const BoardCounters& counters) {
        DrawCounters(quenlor::ui::ShowCounters(counters));
    }
    virtual void DrawTiles(const std::vector<ShownTile>& tiles) = 0;
    virtual void DrawCounters(const ShownCounters& counters) = 0;
    // The station switch's caption follows `running`; `line` says what the station does.
    virtual void ShowStation(bool running, const std::string& line) = 0;
    // What the clicked tile's box went through, in the burn's own words.
    virtual void ShowTileDetail(const std::string& text) = 0;
    // Once for each new failure and when the pool runs out.
    virtual void Beep() = 0;

    // The ledger page: its rows (LedgerPageColumns), the counts per model of the rows shown
    // and the pool's figures, one line each, and the held serials with their boxes.
    virtual void ShowLedgerRows(const std::vector<std::vector<std::string>>& rows) = 0;
    virtual void ShowLedgerSummary(const std::string& perModel, const std::string& pool) = 0;
    virtual void ShowHeldSerials(const std::vector<std::string>& serials,
                                 const std::vector<std::string>& lines) = 0;
};

}  // namespace quenlor::ui

/*
 * Each drawing call overwrites what the one before it left, so a test sees the last state shown
 * and no history; Beep alone adds up. Tests read the fields directly or look a tile up by its
 * address. Nothing is locked, so calls and reads must not overlap across threads.
 */
#pragma once
// The board and ledger page as the controller drives them, kept as data for the tests.
#include <string>
#include <vector>

#include "ui/board_view.h"

namespace quenlor::ui::testing {

class FakeBoardView final : public BoardView {
  public:
    std::vector<ShownTile> Tiles;
    ShownCounters Counters;
    bool StationOn = false;
    std::string StationLine;
    std::string Detail;
    int Beeps = 0;
    std::vector<std::vector<std::string>> LedgerRows;
    std::string PerModel;
    std::string Pool;
    std::vector<std::string> HeldSerials;
    std::vector<std::string> HeldLines;

    void DrawTiles(const std::vector<ShownTile>& tiles) override { Tiles = tiles; }
    void DrawCounters(const ShownCounters& counters) override { Counters = counters; }
    void ShowStation(bool running, const std::string& line) override {
        StationOn = running;
        StationLine = line;
    }
    void ShowTileDetail(const std::string& text) override { Detail = text; }
    void Beep() override { ++Beeps; }
    void ShowLedgerRows(const std::vector<std::vector<std::string>>& rows) override {
        LedgerRows = rows;
    }
    void ShowLedgerSummary(const std::string& perModel, const std::string& pool) override {
        PerModel = perModel;
        Pool = pool;
    }
    void ShowHeldSerials(const std::vector<std::string>& serials,
                         const std::vector<std::string>& lines) override {
        HeldSerials = serials;
        HeldLines = lines;
    }

    // The first tile wins if an address is listed twice; null when none has it. Fetch it again
    // after a DrawTiles, which overwrites Tiles.
    const Tile* At(const std::string& address) const {
        for (const Tile& tile : Tiles) {
            if (tile.Address == address) {
                return &tile;
            }
        }
        return nullptr;
    }
    TileState StateAt(const std::string& address) const {
        const Tile* tile = At(address);
        // An address with no tile also reads as Waiting, so check At for null first when the
        // tile's presence matters.
        return tile ? tile->State : TileState::Waiting;
    }
};

}  // namespace quenlor::ui::testing

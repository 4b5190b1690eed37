#include "ui/board_view.h"

namespace quenlor::ui {
namespace {

constexpr const char* kRetryEntry = "重试";

}  // namespace

ShownTile ShowTile(const Tile& tile) {
    ShownTile shown;
    static_cast<Tile&>(shown) = tile;
    shown.Lines = {tile.Address, TileStateWord(tile.State), tile.Model.empty() ? "-" : tile.Model,
                   tile.Serial.empty() ? "-" : tile.Serial};
    if (!tile.Words.empty()) {
        shown.Lines.push_back(tile.Words);
    }
    shown.Tip = tile.Words;
    if (!tile.Raw.empty() && tile.Raw != tile.Words) {
        shown.Tip += (shown.Tip.empty() ? "" : "\n") + tile.Raw;
    }
    shown.Colours = ColoursOf(tile.State, tile.Alarm);
    // Only the station can burn a box again by itself; a batch's or a single burn's failure is
    // burnt again from the form, where the operator chooses the serial.
    if (tile.State == TileState::Failed && tile.Station) {
        shown.RetryEntry = kRetryEntry;
    }
    return shown;
}

ShownCounters ShowCounters(const BoardCounters& counters) {
    ShownCounters shown;
    static_cast<BoardCounters&>(shown) = counters;
    shown.SucceededText = "成功 " + std::to_string(counters.Succeeded);
    shown.FailedText = "失败 " + std::to_string(counters.Failed);
    shown.FreeText = "剩余串号 " + (counters.FreeSerials ? std::to_string(*counters.FreeSerials)
                                                         : std::string("-"));
    shown.PerHourText = counters.PerHour ? "每小时 " + std::to_string(*counters.PerHour) + " 台"
                                         : std::string("每小时 -");
    return shown;
}

void BoardView::ShowTiles(const std::vector<Tile>& tiles) {
    std::vector<ShownTile> shown;
    shown.reserve(tiles.size());
    for (const Tile& tile : tiles) {
        shown.push_back(ShowTile(tile));
    }
    DrawTiles(shown);
}

}  // namespace quenlor::ui

// The board as the views get it: each tile's lines, tooltip, colours and 重试 entry, and the
// counters' texts, made once for both views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/board_view.h"

namespace quenlor::ui {
namespace {

// Only state, station flag and the two texts vary; the address, model and serial are fixed, so the
// expected lines can repeat them.
Tile MakeTile(TileState state, bool station, const std::string& words, const std::string& raw) {
    Tile tile;
    tile.Address = "127.0.0.5";
    tile.Model = "EC6108V9";
    tile.Serial = "0123456789ABCDEF0123456789ABCDEF";
    tile.State = state;
    // The alarm is derived from the state, so a failed tile made here has not been acknowledged
    // yet.
    tile.Alarm = state == TileState::Failed;
    tile.Station = station;
    tile.Words = words;
    tile.Raw = raw;
    return tile;
}

// The retry entry needs both a failed state and a station tile; either one alone leaves it empty.
// Words form a fifth line only when present, while raw detail goes to the tooltip alone. The
// tooltip joins words and raw with a newline, but shows the text once when both are equal, as in
// the batch case.
TEST(ShownTile, LinesTipAndTheRetryEntryFollowTheTile) {
    struct TileCase {
        const char* what;
        Tile tile;
        std::vector<std::string> lines;
        std::string tip;
        std::string retry;
    };
    // With model and serial cleared, their lines stay as "-" and keep their positions; the empty
    // words add no line, which leaves four.
    Tile blank = MakeTile(TileState::Succeeded, true, "", "");
    blank.Model.clear();
    blank.Serial.clear();
    const std::string serial = "0123456789ABCDEF0123456789ABCDEF";
    const TileCase cases[] = {
        {"a failed box the station watches can be burnt again",
         MakeTile(TileState::Failed, true, "机顶盒已断开", "error: closed"),
         {"127.0.0.5", "失败", "EC6108V9", serial, "机顶盒已断开"},
         "机顶盒已断开\nerror: closed",
         "重试"},
        {"a batch's failure is burnt again from the form",
         MakeTile(TileState::Failed, false, "机顶盒已断开", "机顶盒已断开"),
         {"127.0.0.5", "失败", "EC6108V9", serial, "机顶盒已断开"},
         "机顶盒已断开",
         ""},
        {"a station box that succeeded has no menu",
         blank,
         {"127.0.0.5", "成功", "-", "-"},
         "",
         ""},
        {"the raw detail alone",
         MakeTile(TileState::Skipped, true, "", "adb: offline"),
         {"127.0.0.5", "跳过", "EC6108V9", serial},
         "adb: offline",
         ""},
    };
    for (const TileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ShownTile shown = ShowTile(c.tile);
        EXPECT_EQ(shown.Lines, c.lines);
        EXPECT_EQ(shown.Tip, c.tip);
        EXPECT_EQ(shown.RetryEntry, c.retry);
        // The expected colour comes from ColoursOf with the same state and alarm, so this checks
        // that the tile agrees with that function and pins no particular colour.
        EXPECT_EQ(shown.Colours.Background, ColoursOf(c.tile.State, c.tile.Alarm).Background);
        EXPECT_EQ(shown.Address, c.tile.Address);
    }
}

TEST(ShownCounters, SayTheNumbersOrADashWhereThereIsNone) {
    // The values are succeeded, failed, free serials, the pool-low flag and boxes per hour, in
    // that order.
    const ShownCounters full = ShowCounters({12, 2, 7, true, 95});
    EXPECT_EQ(full.SucceededText, "成功 12");
    EXPECT_EQ(full.FailedText, "失败 2");
    EXPECT_EQ(full.FreeText, "剩余串号 7");
    EXPECT_EQ(full.PerHourText, "每小时 95 台");
    EXPECT_TRUE(full.PoolLow);
    // Default counters hold no free count and no rate, so both texts show a dash, and the hourly
    // text also drops its 台 unit.
    const ShownCounters none = ShowCounters({});
    EXPECT_EQ(none.FreeText, "剩余串号 -");
    EXPECT_EQ(none.PerHourText, "每小时 -");
}

}  // namespace
}  // namespace quenlor::ui

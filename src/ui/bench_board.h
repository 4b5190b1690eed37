#pragma once
// The bench board: one tile per box seen (by the station, a batch or a single burn), with its
// state in colour, and the counters an operator reads from a metre away. Pure: the controller
// feeds it and hands its tiles to the view; the time is given, never read.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quenlor::ui {

enum class TileState { Waiting, Burning, Succeeded, AlreadyBurnt, Failed, Skipped, Left };

// 等待, 烧写中, 成功, 已烧写, 失败, 跳过, 已离开.
const char* TileStateWord(TileState state);

struct TileColours {
    std::uint32_t Background = 0;  // 0xRRGGBB
    std::uint32_t Text = 0;
};
// Waiting grey, burning blue, succeeded green, already burnt dark green, failed red (a failure
// acknowledged a paler red), skipped amber, left faded.
TileColours ColoursOf(TileState state, bool alarm);

struct Tile {
    std::string Address;
    std::string Port;
    std::string Model;
    std::string Serial;  // the whole serial burnt, being burnt, or found on the box
    TileState State = TileState::Waiting;
    std::string Words;  // the line under the state, in the operator's words
    std::string Raw;    // the burn's own detail, shown when the operator asks
    // A failure nobody has looked at yet: red until clicked or retried.
    bool Alarm = false;
    // The station watches the box: 重试 can reach it.
    bool Station = false;
};

// Boxes, not attempts: a box that failed and then succeeded is one success, one that failed
// twice one failure.
struct BoardCounters {
    int Succeeded = 0;
    int Failed = 0;
    std::optional<long long> FreeSerials;  // nothing without a pool, or when it could not be read
    bool PoolLow = false;                  // below PoolLowWarning: shown in red
    // Boxes burnt in the last hour, or since the first burn started when that is less than an
    // hour ago, scaled to an hour; nothing before kRateWarmUp, when one quick box would promise
    // hundreds an hour.
    std::optional<int> PerHour;
};

inline constexpr std::chrono::minutes kRateWarmUp{5};

class BenchBoard {
  public:
    // The tile of the box at address, made when it is the first word of it. A tile keeps its
    // place on the board, so the operator finds a box where it was.
    Tile& TileAt(const std::string& address);
    const Tile* Find(const std::string& address) const;

    // Another box stands at the address (the station saw it arrive): a fresh tile, and the box
    // that stood there keeps its place in the counters.
    Tile& NewBoxAt(const std::string& address);
    // A burn started, for the hourly rate's start.
    void Started(std::chrono::steady_clock::time_point now);

    // A box finished: counted, and a failure raises the tile's alarm. True when the bench
    // should beep (a new failure).
    bool Finish(const std::string& address, TileState state,
                std::chrono::steady_clock::time_point now);
    // The operator clicked the tile: its alarm, if any, is silenced.
    void Acknowledge(const std::string& address);

    // Every tile gone and the counters at zero; the pool's figures stay.
    void Clear();

    const std::vector<Tile>& Tiles() const { return tiles_; }
    BoardCounters Counters(std::chrono::steady_clock::time_point now) const;
    void SetPool(std::optional<long long> freeSerials, bool low);

  private:
    std::vector<Tile> tiles_;
    // Each tile's box as counted: Succeeded or Failed, the last of either it ended in.
    std::map<std::string, TileState> counted_;
    int succeeded_ = 0;
    int failed_ = 0;
    std::optional<long long> free_;
    bool low_ = false;
    std::optional<std::chrono::steady_clock::time_point> firstStart_;
    std::deque<std::chrono::steady_clock::time_point> successTimes_;  // the last hour's
};

}  // namespace quenlor::ui

#include "ui/bench_board.h"

#include <algorithm>

namespace quenlor::ui {
namespace {

struct StateLook {
    TileState State;
    const char* Word;
    TileColours Colours;
};

// Strong colours with white text where the state needs the operator, quiet ones where it
// does not; all of them tell apart on a cheap monitor at a slant.
constexpr StateLook kLooks[] = {
    {TileState::Waiting, "等待", {0xD0D0D0, 0x202020}},
    {TileState::Burning, "烧写中", {0x1E63C8, 0xFFFFFF}},
    {TileState::Succeeded, "成功", {0x2E9E3E, 0xFFFFFF}},
    {TileState::AlreadyBurnt, "已烧写", {0x1B5E20, 0xFFFFFF}},
    {TileState::Failed, "失败", {0xD32F2F, 0xFFFFFF}},
    {TileState::Skipped, "跳过", {0xF2A516, 0x202020}},
    {TileState::Left, "已离开", {0xEEEEEE, 0x9E9E9E}},
};

// A failure someone has seen: still plainly a failure, no longer calling for attention.
constexpr TileColours kAcknowledgedFailure = {0xF4B4B4, 0x7F0000};

const StateLook& LookOf(TileState state) {
    for (const StateLook& look : kLooks) {
        if (look.State == state) {
            return look;
        }
    }
    return kLooks[0];
}

}  // namespace

const char* TileStateWord(TileState state) {
    return LookOf(state).Word;
}

TileColours ColoursOf(TileState state, bool alarm) {
    if (state == TileState::Failed && !alarm) {
        return kAcknowledgedFailure;
    }
    return LookOf(state).Colours;
}

Tile& BenchBoard::TileAt(const std::string& address) {
    const auto found = std::find_if(tiles_.begin(), tiles_.end(),
                                    [&](const Tile& tile) { return tile.Address == address; });
    if (found != tiles_.end()) {
        return *found;
    }
    Tile tile;
    tile.Address = address;
    tiles_.push_back(tile);
    return tiles_.back();
}

const Tile* BenchBoard::Find(const std::string& address) const {
    const auto found = std::find_if(tiles_.begin(), tiles_.end(),
                                    [&](const Tile& tile) { return tile.Address == address; });
    return found == tiles_.end() ? nullptr : &*found;
}

Tile& BenchBoard::NewBoxAt(const std::string& address) {
    counted_.erase(address);
    Tile& tile = TileAt(address);
    tile = Tile{};
    tile.Address = address;
    return tile;
}

void BenchBoard::Started(std::chrono::steady_clock::time_point now) {
    if (!firstStart_) {
        firstStart_ = now;
    }
}

bool BenchBoard::Finish(const std::string& address, TileState state,
                        std::chrono::steady_clock::time_point now) {
    Tile& tile = TileAt(address);
    tile.State = state;
    tile.Alarm = state == TileState::Failed;
    if (state != TileState::Succeeded && state != TileState::Failed) {
        return false;
    }
    if (!firstStart_) {
        firstStart_ = now;
    }
    // The box moves between the counters rather than being counted again.
    const auto before = counted_.find(address);
    if (before != counted_.end()) {
        (before->second == TileState::Succeeded ? succeeded_ : failed_) -= 1;
    }
    counted_[address] = state;
    (state == TileState::Succeeded ? succeeded_ : failed_) += 1;
    if (state == TileState::Succeeded) {
        successTimes_.push_back(now);
        while (now - successTimes_.front() > std::chrono::hours(1)) {
            successTimes_.pop_front();
        }
    }
    return state == TileState::Failed;
}

void BenchBoard::Acknowledge(const std::string& address) {
    for (Tile& tile : tiles_) {
        if (tile.Address == address) {
            tile.Alarm = false;
        }
    }
}

void BenchBoard::Clear() {
    tiles_.clear();
    counted_.clear();
    succeeded_ = 0;
    failed_ = 0;
    firstStart_.reset();
    successTimes_.clear();
}

BoardCounters BenchBoard::Counters(std::chrono::steady_clock::time_point now) const {
    BoardCounters counters;
    counters.Succeeded = succeeded_;
    counters.Failed = failed_;
    counters.FreeSerials = free_;
    counters.PoolLow = low_;
    if (firstStart_ && now - *firstStart_ >= kRateWarmUp) {
        constexpr auto kHour = std::chrono::hours(1);
        const auto window =
            std::min<std::chrono::steady_clock::duration>(now - *firstStart_, kHour);
        const auto inWindow = std::count_if(successTimes_.begin(), successTimes_.end(),
                                            [&](auto time) { return now - time <= kHour; });
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(window).count();
        counters.PerHour = static_cast<int>(static_cast<long long>(inWindow) * 3600LL / seconds);
    }
    return counters;
}

void BenchBoard::SetPool(std::optional<long long> freeSerials, bool low) {
    free_ = freeSerials;
    low_ = low;
}

}  // namespace quenlor::ui

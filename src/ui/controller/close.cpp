// Closing the window: the question while boxes burn, the wait for a stopped batch or station
// with its banner, and the shutdown that cuts every worker off from the view.
#include <algorithm>
#include <chrono>
#include <string>

#include "ui/dialog_workers.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui {
namespace {

// How long closing the window waits for a burn or restart before leaving it to run out.
constexpr auto kShutdownGrace = std::chrono::seconds(2);

std::string ClosingWaitText(int boxes) {
    return "正在等待 " + std::to_string(boxes) + " 台完成";
}

}  // namespace

bool CQuenlorDlg::RequestClose() {
    if (!OnCloseRequested()) {
        return false;
    }
    Shutdown();
    return true;
}

bool CQuenlorDlg::OnCloseRequested() {
    if (ClosingWhenDone(state_)) {
        // Closing now cuts the running boxes off in the middle of their lines.
        return view_.AskYesNo(ClosingWaitText(BurningBoxes()) +
                              "。立即关闭？未完成的机顶盒记为失败。");
    }
    if (state_ == WindowState::Writing) {
        return view_.AskYesNo("正在烧写，关闭程序？烧写中的机顶盒可能未写完。");
    }
    const bool station = state_ == WindowState::Station;
    if (!station && state_ != WindowState::Batch) {
        return true;
    }
    if (!view_.AskYesNo(station ? "工位模式运行中，关闭程序？烧写中的机顶盒完成并记录后关闭。"
                                : "正在批量烧写，关闭程序？烧写中的机顶盒完成并记录后关闭。")) {
        return false;
    }
    // A box cut off in the middle of its lines would be half-written; the running boxes
    // finish (each adb call has its time limit) and are recorded, and no new one starts.
    if (station) {
        state_ = WindowState::StationClosing;
        stationStop_->store(true);
        view_.SetText(kIdStatusScan, "工位模式正在停止，等待烧写中的机顶盒完成…");
    } else {
        state_ = WindowState::BatchClosing;
        closingWait_ = std::max(0, std::min(batchJobs_, batchUnfinished_));
        batchStop_->store(true);
        ShowBatchCounters();
    }
    ShowClosingNotice();
    return false;
}

int CQuenlorDlg::BurningBoxes() const {
    // A batch's boxes show on the board only once they have their serial; those still
    // connecting are under way too.
    if (state_ == WindowState::BatchClosing) {
        return closingWait_;
    }
    int burning = 0;
    for (const Tile& tile : board_.Tiles()) {
        burning += tile.State == TileState::Burning ? 1 : 0;
    }
    return burning;
}

void CQuenlorDlg::ShowClosingNotice() {
    const bool waiting = ClosingWhenDone(state_);
    view_.SetText(kIdClosingNotice,
                  waiting ? ClosingWaitText(BurningBoxes()) + "，完成后自动关闭" : std::string());
}

void CQuenlorDlg::Shutdown() {
    if (state_ == WindowState::Closed) {
        return;
    }
    // No further box of a batch starts; the running ones are recorded as their adb calls end.
    if (batchStop_) {
        batchStop_->store(true);
    }
    if (stationStop_) {
        stationStop_->store(true);
    }
    // A burn or scan waiting on adb would otherwise hold the program past the grace below,
    // and its adb would outlive the window.
    if (services_.EndChildren) {
        services_.EndChildren();
    }
    services_.Scans->Stop();
    workers_->Detach(std::chrono::steady_clock::now() + kShutdownGrace);
    // Last: what runs stays told apart until the children are ended and the workers cut off.
    state_ = WindowState::Closed;
}

}  // namespace quenlor::ui

#pragma once
// The bench board (看板) and the ledger page (烧写记录) of the native window: two modeless
// top-level windows made in code, owned by the main window, one of each at most. They draw
// what the controller hands them and forward the operator's clicks; no logic of their own.
// BenchWindows is the controller's BoardView while either window is open.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/board_view.h"

namespace quenlor::ui {
class DialogHandlers;
}

namespace quenlor::ui::win32 {

// The window procedure both windows share: the object rides in the window from WM_NCCREATE,
// whose creation parameter it is, until WM_NCDESTROY, where it lets go of its handles.
template <class Window>
LRESULT CALLBACK ToolWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (message == WM_NCCREATE) {
        self->Attached(hwnd);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->Detached();
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->OnMessage(message, wParam, lParam);
}

// board_window.cpp: the counters in large type, the station switch, 清除看板, the station's
// line, the tiles painted by hand on a panel of their own, and the clicked tile's detail.
class BoardWindow {
  public:
    BoardWindow(DialogHandlers& controller, std::function<void()> gone);
    ~BoardWindow();
    BoardWindow(const BoardWindow&) = delete;
    BoardWindow& operator=(const BoardWindow&) = delete;

    // Makes the window with what it was last told and shows it.
    bool Create(HWND owner);
    HWND Handle() const { return hwnd_; }
    HWND TilePanel() const { return panel_; }

    void ShowTiles(const std::vector<ShownTile>& tiles);
    void ShowCounters(const ShownCounters& counters);
    void ShowStation(bool running, const std::string& line);
    void ShowTileDetail(const std::string& text);

    const std::vector<ShownTile>& Tiles() const { return tiles_; }
    // Where tile `index` lies in the panel's client area, scrolled as it is now.
    RECT TileBox(int index) const;

  private:
    friend LRESULT CALLBACK ToolWindowProc<BoardWindow>(HWND, UINT, WPARAM, LPARAM);
    void Attached(HWND hwnd) { hwnd_ = hwnd; }
    void Detached();
    static LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnPanelMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void MakeControls();
    void Place(int width, int height);
    void DrawCounters();
    void PaintTiles(HDC dc, const RECT& client);
    void PaintTile(HDC dc, const ShownTile& tile, const RECT& box);
    int TileAt(POINT point) const;
    int Columns() const;
    void UpdateScroll();
    void ScrollTo(int position);
    void TileMenu(LPARAM at);

    DialogHandlers& controller_;
    std::function<void()> gone_;
    HWND hwnd_ = nullptr;
    HWND panel_ = nullptr;
    HWND counters_[4] = {};  // 成功, 失败, 剩余串号, 每小时
    HWND station_ = nullptr;
    HWND clear_ = nullptr;
    HWND stationLine_ = nullptr;
    HWND detail_ = nullptr;
    HFONT counterFont_ = nullptr;
    HFONT stateFont_ = nullptr;
    HFONT textFont_ = nullptr;
    HFONT controlFont_ = nullptr;
    // Measured in the fonts once the window is made: a tile is wide enough for a whole
    // serial in the tile's type.
    int tileWidth_ = 0;
    int tileHeight_ = 0;
    int counterLine_ = 0;
    int stateLine_ = 0;
    int textLine_ = 0;
    int controlLine_ = 0;
    int stationWidth_ = 0;
    int clearWidth_ = 0;
    int scroll_ = 0;  // the panel's first pixel row shown

    std::vector<ShownTile> tiles_;
    ShownCounters shown_ = quenlor::ui::ShowCounters(BoardCounters{});
    bool running_ = false;
    std::string line_;
    std::string detailText_;
};

// ledger_window.cpp: the filters, the records as a report list in LedgerPageColumns' order,
// the counts per model, the pool's line and the held serials with 释放 and 作废.
class LedgerWindow {
  public:
    LedgerWindow(DialogHandlers& controller, std::function<void()> gone);
    LedgerWindow(const LedgerWindow&) = delete;
    LedgerWindow& operator=(const LedgerWindow&) = delete;

    bool Create(HWND owner);
    HWND Handle() const { return hwnd_; }
    HWND RecordList() const { return list_; }
    HWND HeldList() const { return held_; }

    // The filters as the operator set them, sent to the controller.
    void Refresh();
    void ShowRows(const std::vector<std::vector<std::string>>& rows);
    void ShowSummary(const std::string& perModel, const std::string& pool);
    void ShowHeld(const std::vector<std::string>& serials, const std::vector<std::string>& lines);

  private:
    friend LRESULT CALLBACK ToolWindowProc<LedgerWindow>(HWND, UINT, WPARAM, LPARAM);
    void Attached(HWND hwnd) { hwnd_ = hwnd; }
    void Detached();
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void MakeControls();
    void Place(int width, int height);
    void OnCommand(int id, int code);
    void Settle(bool retire);

    DialogHandlers& controller_;
    std::function<void()> gone_;
    HWND hwnd_ = nullptr;
    HWND day_ = nullptr;
    HWND outcome_ = nullptr;
    HWND search_ = nullptr;
    HWND refresh_ = nullptr;
    HWND export_ = nullptr;
    HWND list_ = nullptr;
    HWND perModel_ = nullptr;
    HWND pool_ = nullptr;
    HWND heldTitle_ = nullptr;
    HWND held_ = nullptr;
    HWND release_ = nullptr;
    HWND retire_ = nullptr;
    int lineHeight_ = 20;
    std::vector<std::string> heldSerials_;
};

// The controller's BoardView over the two windows, attached while either is open.
class BenchWindows final : public BoardView {
  public:
    BenchWindows(DialogHandlers& controller, HWND owner);
    ~BenchWindows() override;
    BenchWindows(const BenchWindows&) = delete;
    BenchWindows& operator=(const BenchWindows&) = delete;

    // Opens the window, or brings it to the front when it is open already.
    void OpenBoard();
    void OpenLedger();
    // Both windows gone and the board detached: before the main window goes.
    void CloseAll();
    // The dialog keys (Tab, Enter, Esc) in either window; true when msg was taken.
    bool PreTranslate(MSG& msg);

    BoardWindow& Board() { return board_; }
    LedgerWindow& Ledger() { return ledger_; }
    bool Attached() const { return attached_; }
    int Beeps() const { return beeps_; }

    void DrawTiles(const std::vector<ShownTile>& tiles) override { board_.ShowTiles(tiles); }
    void DrawCounters(const ShownCounters& counters) override { board_.ShowCounters(counters); }
    void ShowStation(bool running, const std::string& line) override {
        board_.ShowStation(running, line);
    }
    void ShowTileDetail(const std::string& text) override { board_.ShowTileDetail(text); }
    void Beep() override;
    void ShowLedgerRows(const std::vector<std::vector<std::string>>& rows) override {
        ledger_.ShowRows(rows);
    }
    void ShowLedgerSummary(const std::string& perModel, const std::string& pool) override {
        ledger_.ShowSummary(perModel, pool);
    }
    void ShowHeldSerials(const std::vector<std::string>& serials,
                         const std::vector<std::string>& lines) override {
        ledger_.ShowHeld(serials, lines);
    }

  private:
    void Attach();
    void WindowGone();

    DialogHandlers& controller_;
    HWND owner_;
    BoardWindow board_;
    LedgerWindow ledger_;
    bool attached_ = false;
    int beeps_ = 0;
};

// Both windows' shared making: the class registered once, the owner's icons and a size that
// fits the screen's work area.
HWND MakeBenchWindow(HWND owner, const wchar_t* className, WNDPROC proc, const std::wstring& title,
                     SIZE wanted, void* self);
// Pixels at 96 dots per inch, for the screen as it is.
int Scaled(int pixels);
// Brings an open window to the front, restored if it was minimised.
void BringToFront(HWND window);

}  // namespace quenlor::ui::win32

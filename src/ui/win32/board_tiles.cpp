// The board's tiles: painted by hand into a buffer (no flicker when a batch changes them a
// few times a second), laid out in as many columns as the panel holds, scrolled, and
// hit-tested to the box under the cursor for a click or the menu of a failed station box.
#include <windows.h>

#include <windowsx.h>

#include <algorithm>

#include "ui/dialog_handlers.h"
#include "ui/win32/bench_windows.h"
#include "ui/win32/wide_text.h"

namespace quenlor::ui::win32 {
namespace {

constexpr int kMargin = 8;
constexpr int kGap = 8;
constexpr int kPad = 10;
constexpr UINT kMenuRetry = 1;
constexpr COLORREF kFrame = RGB(0x20, 0x20, 0x20);

COLORREF Colour(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void DrawLine(HDC dc, HFONT font, const std::string& text, RECT& line, int height) {
    SelectObject(dc, font);
    line.bottom = line.top + height;
    const std::wstring wide = Utf8ToWide(text);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &line,
              DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    line.top = line.bottom;
}

}  // namespace

LRESULT CALLBACK BoardWindow::PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<BoardWindow*>(create->lpCreateParams)->panel_ = hwnd;
    }
    auto* self = reinterpret_cast<BoardWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr || self->panel_ != hwnd) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->OnPanelMessage(message, wParam, lParam);
}

LRESULT BoardWindow::OnPanelMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers every pixel
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(panel_, &paint);
            RECT client{};
            GetClientRect(panel_, &client);
            const int width = std::max<int>(1, client.right);
            const int height = std::max<int>(1, client.bottom);
            HDC buffer = CreateCompatibleDC(dc);
            HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
            const HGDIOBJ oldBitmap = SelectObject(buffer, bitmap);
            const HGDIOBJ oldFont = SelectObject(buffer, textFont_);
            PaintTiles(buffer, client);
            BitBlt(dc, 0, 0, width, height, buffer, 0, 0, SRCCOPY);
            SelectObject(buffer, oldFont);
            SelectObject(buffer, oldBitmap);
            DeleteObject(bitmap);
            DeleteDC(buffer);
            EndPaint(panel_, &paint);
            return 0;
        }
        case WM_SIZE:
            UpdateScroll();
            InvalidateRect(panel_, nullptr, FALSE);
            return 0;
        case WM_VSCROLL: {
            RECT client{};
            GetClientRect(panel_, &client);
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_ALL;
            GetScrollInfo(panel_, SB_VERT, &info);
            const int line = std::max<int>(16, tileHeight_ / 3);
            switch (LOWORD(wParam)) {
                case SB_LINEUP:
                    ScrollTo(scroll_ - line);
                    break;
                case SB_LINEDOWN:
                    ScrollTo(scroll_ + line);
                    break;
                case SB_PAGEUP:
                    ScrollTo(scroll_ - client.bottom);
                    break;
                case SB_PAGEDOWN:
                    ScrollTo(scroll_ + client.bottom);
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    ScrollTo(info.nTrackPos);
                    break;
                case SB_TOP:
                    ScrollTo(0);
                    break;
                case SB_BOTTOM:
                    ScrollTo(info.nMax);
                    break;
                default:
                    break;
            }
            return 0;
        }
        case WM_MOUSEWHEEL:
            ScrollTo(scroll_ - GET_WHEEL_DELTA_WPARAM(wParam) * std::max<int>(1, tileHeight_ / 2) /
                                   WHEEL_DELTA);
            return 0;
        case WM_LBUTTONUP: {
            const int index = TileAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            if (index >= 0) {
                // A copy: the controller draws the board anew before it returns.
                const std::string address = tiles_[static_cast<std::size_t>(index)].Address;
                controller_.OnTilePicked(address);
            }
            return 0;
        }
        case WM_CONTEXTMENU:
            TileMenu(lParam);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(panel_, message, wParam, lParam);
}

void BoardWindow::TileMenu(LPARAM at) {
    if (at == -1) {
        return;  // from the keyboard: no tile is under it
    }
    const POINT screen{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    POINT point = screen;
    ScreenToClient(panel_, &point);
    const int index = TileAt(point);
    if (index < 0) {
        return;
    }
    const ShownTile& tile = tiles_[static_cast<std::size_t>(index)];
    if (tile.RetryEntry.empty()) {
        return;
    }
    const std::string address = tile.Address;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kMenuRetry, Utf8ToWide(tile.RetryEntry).c_str());
    const auto chosen =
        static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                         screen.x, screen.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    if (chosen == kMenuRetry) {
        controller_.OnTileRetry(address);
    }
}

int BoardWindow::Columns() const {
    RECT client{};
    GetClientRect(panel_, &client);
    return std::max<int>(1, (client.right - kMargin) / (tileWidth_ + kGap));
}

RECT BoardWindow::TileBox(int index) const {
    const int columns = Columns();
    const int left = kMargin + (index % columns) * (tileWidth_ + kGap);
    const int top = kMargin + (index / columns) * (tileHeight_ + kGap) - scroll_;
    return {left, top, left + tileWidth_, top + tileHeight_};
}

int BoardWindow::TileAt(POINT point) const {
    for (int index = 0; index < static_cast<int>(tiles_.size()); ++index) {
        const RECT box = TileBox(index);
        if (PtInRect(&box, point) != FALSE) {
            return index;
        }
    }
    return -1;
}

void BoardWindow::UpdateScroll() {
    RECT client{};
    GetClientRect(panel_, &client);
    const int columns = Columns();
    const int rows = (static_cast<int>(tiles_.size()) + columns - 1) / columns;
    const int content = kMargin + rows * (tileHeight_ + kGap);
    scroll_ = std::clamp(scroll_, 0, std::max<int>(0, content - client.bottom));
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = std::max(0, content - 1);
    info.nPage = static_cast<UINT>(std::max<int>(0, client.bottom));
    info.nPos = scroll_;
    SetScrollInfo(panel_, SB_VERT, &info, TRUE);
}

void BoardWindow::ScrollTo(int position) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    GetScrollInfo(panel_, SB_VERT, &info);
    const int last = std::max(0, info.nMax - static_cast<int>(info.nPage) + 1);
    const int next = std::clamp(position, 0, last);
    if (next == scroll_) {
        return;
    }
    scroll_ = next;
    SetScrollPos(panel_, SB_VERT, scroll_, TRUE);
    InvalidateRect(panel_, nullptr, FALSE);
}

void BoardWindow::PaintTiles(HDC dc, const RECT& client) {
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    if (tiles_.empty()) {
        SelectObject(dc, controlFont_);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        RECT hint{client.left + kMargin, client.top + kMargin, client.right - kMargin,
                  client.bottom};
        DrawTextW(dc, L"看板为空：单台烧写、批量烧写和工位模式的机顶盒会出现在这里", -1, &hint,
                  DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        return;
    }
    for (int index = 0; index < static_cast<int>(tiles_.size()); ++index) {
        const RECT box = TileBox(index);
        RECT seen{};
        if (IntersectRect(&seen, &box, &client) != FALSE) {
            PaintTile(dc, tiles_[static_cast<std::size_t>(index)], box);
        }
    }
}

void BoardWindow::PaintTile(HDC dc, const ShownTile& tile, const RECT& box) {
    const TileColours colours = tile.Colours;
    HBRUSH fill = CreateSolidBrush(Colour(colours.Background));
    FillRect(dc, &box, fill);
    DeleteObject(fill);
    // A failure nobody has looked at yet has a thick frame, seen from across the bench.
    HBRUSH frame = CreateSolidBrush(kFrame);
    RECT edge = box;
    for (int width = tile.Alarm ? 4 : 1; width > 0; --width) {
        FrameRect(dc, &edge, frame);
        InflateRect(&edge, -1, -1);
    }
    DeleteObject(frame);

    SetTextColor(dc, Colour(colours.Text));
    RECT line{box.left + kPad, box.top + kPad, box.right - kPad, box.top + kPad};
    for (std::size_t at = 0; at < tile.Lines.size(); ++at) {
        const bool state = at == 1;
        DrawLine(dc, state ? stateFont_ : textFont_, tile.Lines[at], line,
                 state ? stateLine_ : textLine_);
    }
}

}  // namespace quenlor::ui::win32

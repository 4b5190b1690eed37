// The result list's state cells in the board's colours, left-aligned, with the whole text and
// adb's own words as the row's tip. The common control draws them through NM_CUSTOMDRAW.
#include "ui/win32/quenlor_window.h"

#include <algorithm>
#include <iterator>

#include "ui/list_rows.h"
#include "ui/win32/wide_text.h"

namespace quenlor::ui::win32 {
namespace {

COLORREF Colour(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

std::wstring QuenlorWindow::RowKey(int id, int row) const {
    wchar_t number[32] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = number;
    item.cchTextMax = static_cast<int>(std::size(number));
    SendMessageW(Control(id), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
    return number;
}

void QuenlorWindow::SetCellLook(int id, int row, int column, const CellLook& look) {
    looks_[{id, RowKey(id, row), column}] = look;
    // A state is read from its start, beside the centred data.
    LVCOLUMNW format{};
    format.mask = LVCF_FMT;
    format.fmt = LVCFMT_LEFT;
    SendMessageW(Control(id), LVM_SETCOLUMNW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&format));
    InvalidateRect(Control(id), nullptr, FALSE);
}

std::optional<CellLook> QuenlorWindow::CellLookAt(int id, int row, int column) const {
    const auto found = looks_.find({id, RowKey(id, row), column});
    return found == looks_.end() ? std::nullopt : std::optional<CellLook>(found->second);
}

void QuenlorWindow::ForgetLook(int id, int row, int column) {
    if (!looks_.empty() && column != 0) {
        looks_.erase({id, RowKey(id, row), column});
    }
}

bool QuenlorWindow::OnListCustomDraw(NMLVCUSTOMDRAW& draw, LRESULT& result) const {
    const auto id = static_cast<int>(draw.nmcd.hdr.idFrom);
    if (id != kIdResultList) {
        return false;
    }
    switch (draw.nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            result = CDRF_NOTIFYITEMDRAW;
            return true;
        case CDDS_ITEMPREPAINT:
            result = CDRF_NOTIFYSUBITEMDRAW;
            return true;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
            const auto row = static_cast<int>(draw.nmcd.dwItemSpec);
            const auto found = looks_.find({id, RowKey(id, row), draw.iSubItem});
            // The control keeps the last colours for the row's next cells: every cell says its
            // own.
            draw.clrText = found == looks_.end() ? CLR_DEFAULT : Colour(found->second.Text);
            draw.clrTextBk = found == looks_.end() ? CLR_DEFAULT : Colour(found->second.Background);
            result = CDRF_DODEFAULT;
            return true;
        }
        default:
            return false;
    }
}

bool QuenlorWindow::OnListInfoTip(NMLVGETINFOTIPW& tip) const {
    const auto id = static_cast<int>(tip.hdr.idFrom);
    if (id != kIdResultList || tip.pszText == nullptr || tip.cchTextMax <= 0) {
        return false;
    }
    const auto found = looks_.find({id, RowKey(id, tip.iItem), kColumnState});
    if (found == looks_.end()) {
        return false;
    }
    const std::wstring text = Utf8ToWide(found->second.Hover);
    const std::size_t room = static_cast<std::size_t>(tip.cchTextMax) - 1;
    const std::size_t copied = std::min(room, text.size());
    text.copy(tip.pszText, copied);
    tip.pszText[copied] = L'\0';
    return true;
}

}  // namespace quenlor::ui::win32

// The lists' context menus, whole: what each list offers, what is enabled for its rows and the
// selection now, and what each entry does. The views draw the entries and forward the choice.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ui/quenlor_dlg.h"

namespace quenlor::ui {
namespace {

// Ctrl+C copies the same rows in either list without the menu; the entry says so.
constexpr const char* kCopyText = "复制\tCtrl+C";
// Where a workbook can be written the save box offers it first, CSV second.
constexpr const char* kExportText = "导出...";
constexpr const char* kExportCsvText = "导出 CSV...";
constexpr const char* kBoardText = "看板";
constexpr const char* kLedgerText = "烧写记录";
constexpr const char* kReloadText = "重新载入列表";

}  // namespace

std::vector<MenuEntry> CQuenlorDlg::ListMenu(int listId) {
    const bool selected = !view_.SelectedRows(listId).empty();
    std::vector<MenuEntry> menu{{kMenuCopy, kCopyText, selected}};
    if (listId == kIdResultList) {
        // The export and the batch take the whole scan when nothing is selected.
        const bool rows = std::any_of(results_.begin(), results_.end(),
                                      [](const ResultRow& row) { return row.Number > 0; });
        menu.insert(menu.end(),
                    {{kMenuExportCsv, services_.SaveWorkbook ? kExportText : kExportCsvText, rows},
                     {kMenuRead, kReadCaption, selected},
                     {kMenuSeparator, "", false},
                     {kMenuBoard, kBoardText, true},
                     {kMenuLedger, kLedgerText, true},
                     {kMenuSeparator, "", false},
                     {kMenuBatchBurn, kBatchCaption, rows}});
        return menu;
    }
    menu.push_back({kMenuReload, kReloadText, !view_.GetText(kIdImportPath).empty()});
    // Only a ledger holds serials; without one there is nothing to settle.
    if (LedgerOpen()) {
        const bool held = SelectedHeldSerial().has_value();
        menu.insert(menu.end(), {{kMenuSeparator, "", false},
                                 {kMenuReleaseHeld, kReleaseCaption, held},
                                 {kMenuRetireHeld, kRetireCaption, held}});
    }
    return menu;
}

void CQuenlorDlg::OnListMenuEntry(int listId, int command) {
    // A command the menu would grey now (the selection changed under a menu still open, a
    // stale click) is not run on rows it was not meant for.
    const std::vector<MenuEntry> menu = ListMenu(listId);
    const bool offered = command != kMenuSeparator &&
                         std::any_of(menu.begin(), menu.end(), [command](const MenuEntry& entry) {
                             return entry.Command == command && entry.Enabled;
                         });
    if (!offered) {
        return;
    }
    switch (command) {
        case kMenuCopy:
            OnCopyRows(listId);
            break;
        case kMenuExportCsv:
            OnExportCsv();
            break;
        case kMenuRead:
            OnReadSelectedBox();
            break;
        case kMenuBoard:
            view_.ShowBenchPage(BenchPage::Board);
            break;
        case kMenuLedger:
            view_.ShowBenchPage(BenchPage::Ledger);
            break;
        case kMenuBatchBurn:
            OnBatchBurn();
            break;
        case kMenuReload:
            OnReloadSerialList();
            break;
        case kMenuReleaseHeld:
        case kMenuRetireHeld:
            if (const std::optional<std::string> serial = SelectedHeldSerial()) {
                SettleHeld(*serial, command == kMenuRetireHeld);
            }
            break;
        default:
            break;
    }
}

}  // namespace quenlor::ui

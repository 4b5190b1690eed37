// The two list views: rows and columns as the controller sets them, the operator's sort, the
// keys that pick a row, and the context menu the controller hands over (DialogHandlers::ListMenu).
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTableWidget>
#include <algorithm>

#include "ui/dialog_handlers.h"
#include "ui/qt/file_boxes.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/quenlor_window.h"

namespace quenlor::ui::qt {
namespace {

// Compares runs of digits by their value, so rows 2 < 10, ports and addresses sort as
// numbers, and the rest as text.
bool NaturalLess(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit()) {
                ++ei;
            }
            while (ej < b.size() && b[ej].isDigit()) {
                ++ej;
            }
            const QString na = a.mid(i, ei - i).remove(QRegularExpression(QStringLiteral("^0+")));
            const QString nb = b.mid(j, ej - j).remove(QRegularExpression(QStringLiteral("^0+")));
            if (na.size() != nb.size()) {
                return na.size() < nb.size();
            }
            if (na != nb) {
                return na < nb;
            }
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) {
                return a[i] < b[j];
            }
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

class NaturalItem final : public QTableWidgetItem {
  public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override {
        return NaturalLess(text(), other.text());
    }
};

}  // namespace

QString QuenlorWindow::ActionName(int command) {
    switch (command) {
        case kMenuCopy:
            return QStringLiteral("copy");
        case kMenuExportCsv:
            return QStringLiteral("exportCsv");
        case kMenuRead:
            return QStringLiteral("readBox");
        case kMenuBatchBurn:
            return QStringLiteral("batchBurn");
        case kMenuReload:
            return QStringLiteral("reload");
        case kMenuBoard:
            return QStringLiteral("board");
        case kMenuLedger:
            return QStringLiteral("ledger");
        default:
            return QStringLiteral("entry%1").arg(command);
    }
}

QTableWidget* QuenlorWindow::MakeTable(int id) {
    auto* t = new QTableWidget(body_);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(unitY_ + 4);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One Tab stop, as the native list: the arrows move inside it, Tab leaves it.
    t->setTabKeyNavigation(false);
    t->setSortingEnabled(false);  // sorted once per header click, never under an insert
    t->setShowGrid(true);
    t->setWordWrap(false);
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    t->horizontalHeader()->setHighlightSections(false);
    t->viewport()->installEventFilter(this);
    t->installEventFilter(this);
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(t, &QWidget::customContextMenuRequested, this,
            [this, t](const QPoint& position) { ShowListMenu(t, position); });
    if (id == kIdResultList) {
        // A click on a header flips its indicator (QHeaderView does that itself once the
        // indicator is shown); the rows follow the indicator.
        QHeaderView* header = t->horizontalHeader();
        header->setSectionsClickable(true);
        header->setSortIndicatorShown(true);
        header->setSortIndicator(-1, Qt::AscendingOrder);
        connect(header, &QHeaderView::sortIndicatorChanged, this,
                [t](int column, Qt::SortOrder order) {
                    if (column >= 0) {
                        // Whole rows move, so every row keeps the number the scan gave it.
                        t->sortItems(column, order);
                    }
                });
    }
    return t;
}

QMenu* QuenlorWindow::BuildListMenu(QTableWidget* table) {
    auto* menu = new QMenu(this);
    auto& dlg = *controller_;
    const int id = table == results_ ? kIdResultList : kIdSerialList;
    for (const MenuEntry& entry : dlg.ListMenu(id)) {
        if (entry.Command == kMenuSeparator) {
            menu->addSeparator();
            continue;
        }
        // QMenu shows what follows a tab as the entry's key, as the Win32 menu does.
        const QString text = Q(entry.Text);
        QAction* action = menu->addAction(
            text, this, [&dlg, id, command = entry.Command] { dlg.OnListMenuEntry(id, command); });
        action->setObjectName(ActionName(entry.Command));
        if (const qsizetype tab = text.indexOf(u'\t'); tab >= 0) {
            action->setShortcut(QKeySequence(text.mid(tab + 1)));
        }
        action->setEnabled(entry.Enabled);
    }
    return menu;
}

void QuenlorWindow::ShowListMenu(QTableWidget* table, const QPoint& position) {
    QMenu* menu = BuildListMenu(table);
    menu->exec(table->viewport()->mapToGlobal(position));
    menu->deleteLater();
}

bool QuenlorWindow::OnListKey(QTableWidget* table, int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) {
        return false;
    }
    // Enter picks the highlighted row as a double-click does, rather than burning.
    const int row = table->currentIndex().isValid() ? table->currentRow() : -1;
    if (table == results_) {
        controller_->OnResultPicked(row);
    } else {
        controller_->OnSerialPicked(row);
    }
    return true;
}

QTableWidget* QuenlorWindow::Table(int id) const {
    return id == kIdSerialList ? serials_ : results_;
}

void QuenlorWindow::SetListColumns(int id, const std::vector<ListColumn>& columns) {
    QTableWidget* table = Table(id);
    table->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const auto& column : columns) {
        titles << Q(column.Title);
    }
    table->setHorizontalHeaderLabels(titles);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        table->setColumnWidth(static_cast<int>(i), columns[i].WidthPx);
    }
}

void QuenlorWindow::DeleteAllRows(int id) {
    QTableWidget* table = Table(id);
    table->setRowCount(0);
    // A new scan lists its rows in the scan's order until the operator sorts again.
    const QSignalBlocker quiet(table->horizontalHeader());
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void QuenlorWindow::InsertRow(int id, int index, const std::string& firstColumnText) {
    QTableWidget* table = Table(id);
    table->insertRow(index);
    SetCellText(id, index, 0, firstColumnText);
}

void QuenlorWindow::SetCellText(int id, int row, int column, const std::string& text) {
    auto* item = new NaturalItem(Q(text));
    item->setTextAlignment(Qt::AlignCenter);
    Table(id)->setItem(row, column, item);
}

void QuenlorWindow::SetCellLook(int id, int row, int column, const CellLook& look) {
    QTableWidgetItem* item = Table(id)->item(row, column);
    if (item == nullptr) {
        return;
    }
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setBackground(QColor::fromRgb(look.Background));
    item->setForeground(QColor::fromRgb(look.Text));
    item->setToolTip(Q(look.Hover));
}

std::string QuenlorWindow::GetCellText(int id, int row, int column) {
    const QTableWidgetItem* item = Table(id)->item(row, column);
    return item != nullptr ? item->text().toStdString() : std::string();
}

int QuenlorWindow::RowKeyAt(int id, int row) {
    const QTableWidgetItem* item = Table(id)->item(row, 0);
    bool number = false;
    const int key = item != nullptr ? item->text().toInt(&number) : -1;
    return number ? key : -1;
}

int QuenlorWindow::RowCount(int id) {
    return Table(id)->rowCount();
}

std::vector<int> QuenlorWindow::SelectedRows(int id) {
    std::vector<int> rows;
    for (const QModelIndex& index : Table(id)->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void QuenlorWindow::FitColumns(int id) {
    QTableWidget* table = Table(id);
    // Wide enough for the title and every cell; the last column also fills what is left.
    table->resizeColumnsToContents();
    const int last = table->columnCount() - 1;
    int used = 0;
    for (int column = 0; column < last; ++column) {
        used += table->columnWidth(column);
    }
    const int room = table->viewport()->width() - used;
    if (last >= 0 && room > table->columnWidth(last)) {
        table->setColumnWidth(last, room);
    }
}

void QuenlorWindow::SetClipboardText(const std::string& text) {
    QApplication::clipboard()->setText(Q(text));
}

std::string QuenlorWindow::AskSavePath(const std::string& suggestedName) {
    if (savePathHandler_) {
        return savePathHandler_(suggestedName);
    }
    // A workbook keeps serials and MACs as the text they are; CSV stays for other programs.
    const bool workbook = QString::fromStdString(suggestedName).endsWith(QStringLiteral(".xlsx"));
    return S(ChooseFileToSave(
        this, workbook ? QStringLiteral("导出") : QStringLiteral("导出 CSV"), Q(suggestedName),
        workbook ? QStringLiteral("Excel 工作簿 (*.xlsx);;CSV (*.csv);;所有文件 (*)")
                 : QStringLiteral("CSV (*.csv);;所有文件 (*)"),
        controller_->FilesNotToList()));
}

}  // namespace quenlor::ui::qt

// The ledger page: the records as the filters choose them, the counts per model, the pool's
// figures and its held serials with 释放 and 作废.
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/dialog_handlers.h"
#include "ui/qt/bench_pages.h"
#include "ui/qt/qt_text.h"
#include "ui/window_texts.h"

namespace quenlor::ui::qt {
// Builds the page and wires it up, but asks for no records: the table stays empty until Refresh
// runs. The filter widgets share that one method, while the export and the held serials have their
// own calls to the controller.
LedgerPage::LedgerPage(DialogHandlers& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("ledgerPage"));
    auto* column = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    day_ = new QComboBox(this);
    day_->setObjectName(QStringLiteral("ledgerDay"));
    // The position matters, not the words: Refresh reads index 0 as today only.
    day_->addItems({QStringLiteral("今天"), QStringLiteral("全部")});
    outcome_ = new QComboBox(this);
    outcome_->setObjectName(QStringLiteral("ledgerOutcome"));
    // The order has to follow the values of OutcomeFilter, since Refresh casts the index to it. A
    // new entry or a changed order needs the same change there.
    outcome_->addItems(
        {QStringLiteral("全部结果"), QStringLiteral("成功"), QStringLiteral("失败")});
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("ledgerSearch"));
    search_->setPlaceholderText(QStringLiteral("串号、MAC 或地址"));
    auto* refresh = new QPushButton(QStringLiteral("刷新"), this);
    auto* save = new QPushButton(QStringLiteral("导出..."), this);
    save->setObjectName(QStringLiteral("ledgerExport"));
    filters->addWidget(day_);
    filters->addWidget(outcome_);
    filters->addWidget(search_, 1);
    filters->addWidget(refresh);
    filters->addWidget(save);
    column->addLayout(filters);
    // Connected after the boxes are filled: the first item added moves the index from -1 to 0,
    // which would already call Refresh.
    connect(day_, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(outcome_, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    // The search runs on Enter and not on each key, so a half-typed serial starts no query.
    connect(search_, &QLineEdit::returnPressed, this, [this] { Refresh(); });
    connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(save, &QPushButton::clicked, this, [this] { controller_.OnLedgerExport(); });

    // The number of columns and their headers come from the same list, so they can't disagree. The
    // cells in ShowRows are placed by position and must follow its order.
    const std::vector<std::string>& titles = LedgerPageColumns();
    table_ = new QTableWidget(0, static_cast<int>(titles.size()), this);
    table_->setObjectName(QStringLiteral("ledgerTable"));
    QStringList headers;
    for (const std::string& title : titles) {
        headers << Q(title);
    }
    table_->setHorizontalHeaderLabels(headers);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    column->addWidget(table_, 1);

    perModel_ = new QLabel(this);
    perModel_->setObjectName(QStringLiteral("ledgerPerModel"));
    pool_ = new QLabel(this);
    pool_->setObjectName(QStringLiteral("ledgerPool"));
    for (QLabel* label : {perModel_, pool_}) {
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    }
    auto* heldRow = new QHBoxLayout;
    held_ = new QListWidget(this);
    held_->setObjectName(QStringLiteral("ledgerHeld"));
    held_->setMaximumHeight(90);
    auto* release = new QPushButton(QString::fromUtf8(kReleaseCaption), this);
    release->setObjectName(QStringLiteral("ledgerRelease"));
    auto* retire = new QPushButton(QString::fromUtf8(kRetireCaption), this);
    retire->setObjectName(QStringLiteral("ledgerRetire"));
    // Both buttons share Settle and differ in the flag alone: false releases the selected serial,
    // true retires it.
    connect(release, &QPushButton::clicked, this, [this] { Settle(false); });
    connect(retire, &QPushButton::clicked, this, [this] { Settle(true); });
    auto* heldButtons = new QVBoxLayout;
    heldButtons->addWidget(release);
    heldButtons->addWidget(retire);
    heldButtons->addStretch();
    auto* heldTitle = new QLabel(QStringLiteral("待处理串号:"), this);
    heldRow->addWidget(heldTitle);
    heldRow->addWidget(held_, 1);
    heldRow->addLayout(heldButtons);
    column->addLayout(heldRow);
}

// Reads the filter widgets afresh at each call, so it needs no arguments and keeps no state
// between calls.
void LedgerPage::Refresh() {
    LedgerFilter filter;
    filter.TodayOnly = day_->currentIndex() == 0;
    filter.Outcome = static_cast<OutcomeFilter>(outcome_->currentIndex());
    // Spaces around a pasted value are dropped, so " AB12 " searches for "AB12" and a field of
    // blanks counts as an empty search.
    filter.Search = search_->text().trimmed().toUtf8().toStdString();
    controller_.OnLedgerFilter(filter);
}

void LedgerPage::ShowRows(const std::vector<std::vector<std::string>>& rows) {
    // Sets the length first: going from 50 rows to 3 drops the other 47 with their items, and
    // setItem needs the row to exist.
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const std::vector<std::string>& cells = rows[static_cast<std::size_t>(row)];
        for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
            // The table takes ownership of the new item and deletes the one it replaces.
            table_->setItem(row, column,
                            new QTableWidgetItem(Q(cells[static_cast<std::size_t>(column)])));
        }
    }
    table_->resizeColumnsToContents();
}

void LedgerPage::ShowSummary(const std::string& perModel, const std::string& pool) {
    perModel_->setText(Q(perModel));
    pool_->setText(Q(pool));
}

// The two lists run in parallel: line n on screen describes serial n. Settle relies on this to get
// from the selected row to its serial.
void LedgerPage::ShowHeld(const std::vector<std::string>& serials,
                          const std::vector<std::string>& lines) {
    heldSerials_ = serials;
    // Clearing also drops the selection, so after an update the operator has to pick a serial
    // again before settling.
    held_->clear();
    for (const std::string& line : lines) {
        held_->addItem(Q(line));
    }
}

void LedgerPage::Settle(bool retire) {
    const int row = held_->currentRow();
    // The row is -1 when nothing is selected. The upper bound covers a list with more lines than
    // serials.
    if (row < 0 || row >= static_cast<int>(heldSerials_.size())) {
        return;
    }
    // The serial comes from the stored list and not from the line's words, which are free to hold
    // more than the serial.
    controller_.OnHeldSettle(heldSerials_[static_cast<std::size_t>(row)], retire);
}

}  // namespace quenlor::ui::qt

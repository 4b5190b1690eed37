// The board: a grid of tiles readable from a metre away, the counters in large type, the
// station switch and the clicked tile's detail.
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/dialog_handlers.h"
#include "ui/qt/bench_pages.h"
#include "ui/qt/qt_text.h"
#include "ui/window_texts.h"

namespace quenlor::ui::qt {
namespace {

// Wide enough for a whole serial in the tile's type.
constexpr int kTileWidth = 390;

// Pads to six hex digits, so a colour with leading zeros keeps its length: 0x00FF00 gives
// "#00ff00", where unpadded hex would give "#ff00", a different colour. The width is a minimum; a
// value above 0xFFFFFF comes out longer.
QString Rgb(std::uint32_t colour) {
    return QStringLiteral("#%1").arg(colour, 6, 16, QLatin1Char('0'));
}

// Plain text, so a "<" in a counter's words is shown as typed and not taken for markup.
QLabel* BigLabel(QWidget* parent, int points) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

// Builds the fixed parts once, from top to bottom: counters, controls, scrolled tiles, detail.
// Clicks go straight to the controller; what the page shows changes through the Show methods,
// apart from the zero state set at the end.
BoardPage::BoardPage(DialogHandlers& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("boardPage"));
    auto* column = new QVBoxLayout(this);
    auto* counters = new QHBoxLayout;
    succeeded_ = BigLabel(this, 20);
    succeeded_->setObjectName(QStringLiteral("boardSucceeded"));
    failed_ = BigLabel(this, 20);
    failed_->setObjectName(QStringLiteral("boardFailed"));
    free_ = BigLabel(this, 20);
    free_->setObjectName(QStringLiteral("boardFree"));
    perHour_ = BigLabel(this, 20);
    perHour_->setObjectName(QStringLiteral("boardPerHour"));
    for (QLabel* label : {succeeded_, failed_, free_, perHour_}) {
        counters->addWidget(label);
    }
    column->addLayout(counters);

    auto* controls = new QHBoxLayout;
    station_ = new QPushButton(QString::fromUtf8(kStationOnCaption), this);
    station_->setObjectName(QStringLiteral("stationSwitch"));
    QFont switchFont = station_->font();
    switchFont.setPointSize(12);
    station_->setFont(switchFont);
    connect(station_, &QPushButton::clicked, this, [this] { controller_.OnStationSwitch(); });
    auto* clear = new QPushButton(QStringLiteral("清除看板"), this);
    clear->setObjectName(QStringLiteral("clearBoard"));
    connect(clear, &QPushButton::clicked, this, [this] { controller_.OnClearBoard(); });
    stationLine_ = new QLabel(this);
    stationLine_->setTextFormat(Qt::PlainText);
    stationLine_->setObjectName(QStringLiteral("stationLine"));
    controls->addWidget(station_);
    controls->addWidget(clear);
    controls->addWidget(stationLine_, 1);
    column->addLayout(controls);

    auto* scroll = new QScrollArea(this);
    // Lets the scroll area stretch the grid widget to its own width. ShowTiles works out the
    // number of columns from that width.
    scroll->setWidgetResizable(true);
    grid_ = new QWidget(scroll);
    tiles_ = new QGridLayout(grid_);
    tiles_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(grid_);
    column->addWidget(scroll, 1);

    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("tileDetail"));
    detail_->setTextFormat(Qt::PlainText);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail_->setWordWrap(true);
    column->addWidget(detail_);
    // The qualified call is the free function that turns default counts into texts; the member of
    // the same name hides it here. It has to follow the four labels, which the member writes to.
    ShowCounters(quenlor::ui::ShowCounters({}));
}

// Rebuilds the grid from the whole list each time; no tile is carried over. An empty list leaves
// the grid empty.
void BoardPage::ShowTiles(const std::vector<ShownTile>& tiles) {
    // Later, not now: the click that brought us here may come from one of these tiles.
    while (QLayoutItem* item = tiles_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            // The old tile lives on until the event loop deletes it. Without its name, a lookup by
            // "tile " plus address can't find it in place of the new one.
            old->setObjectName(QString());
            old->deleteLater();
        }
        // takeAt hands the layout item to the caller, and deleting it does not delete the widget
        // it held.
        delete item;
    }
    // Each line ends at the tile's right edge, elided where it is longer (the words of a box
    // burnt before); the tooltip and the detail under the board have it whole. A serial is
    // never elided: the tile is as wide as one needs.
    QFont tileFont = font();
    // Must match the 15pt in the style sheet below, or the widths measured here would not be those
    // drawn.
    tileFont.setPointSize(15);
    const QFontMetrics metrics(tileFont);
    const int frame = 2 * 8 + 2 * 4;  // the padding, the thickest frame
    int widestDigit = 0;
    for (const QChar digit : QStringLiteral("0123456789ABCDEF")) {
        widestDigit = std::max(widestDigit, metrics.horizontalAdvance(digit));
    }
    // Room for 32 of the widest hex digits plus 4 pixels. With a widest digit of 11 that is 356,
    // so 390 - 24 = 366 wins; with 12 it is 388, and the tile grows to 388 + 24 = 412.
    const int inner = std::max(kTileWidth - frame, 32 * widestDigit + 4);
    const int tileWidth = inner + frame;
    // Keeps 12 pixels off the width and 8 for the gap beside each tile: a grid 1272 wide with
    // tiles of 390 gives 1260 / 398 = 3 columns. At least one, as the index is divided by it
    // below.
    const int columns = std::max(1, (grid_->width() - 12) / (tileWidth + 8));
    int index = 0;
    for (const ShownTile& tile : tiles) {
        QStringList lines;
        for (const std::string& line : tile.Lines) {
            lines << metrics.elidedText(Q(line), Qt::ElideRight, inner);
        }
        auto* button = new QPushButton(lines.join(QLatin1Char('\n')), grid_);
        button->setObjectName(Q("tile " + tile.Address));
        button->setMinimumSize(tileWidth, 150);
        button->setMaximumWidth(tileWidth);
        const TileColours colours = tile.Colours;
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; "
                                             "font-size: 15pt; text-align: left; padding: 8px; "
                                             "border: %3 solid #202020; }")
                                  .arg(Rgb(colours.Background), Rgb(colours.Text),
                                       tile.Alarm ? QStringLiteral("4px") : QStringLiteral("1px")));
        button->setToolTip(Q(tile.Tip));
        // A copy, because the handlers run long after the caller's list may be gone.
        const std::string address = tile.Address;
        connect(button, &QPushButton::clicked, this,
                [this, address] { controller_.OnTilePicked(address); });
        // A tile without a retry entry gets no context menu of its own.
        if (!tile.RetryEntry.empty()) {
            button->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(button, &QWidget::customContextMenuRequested, this,
                    [this, button, address, entry = Q(tile.RetryEntry)](const QPoint& at) {
                        QMenu menu(this);
                        menu.addAction(entry,
                                       [this, address] { controller_.OnTileRetry(address); });
                        // Blocks until the menu closes; the position arrives in the button's
                        // coordinates and the menu needs the screen's.
                        menu.exec(button->mapToGlobal(at));
                    });
        }
        // Fills row by row: with 3 columns, index 4 lands in row 1, column 1.
        tiles_->addWidget(button, index / columns, index % columns);
        button->show();
        ++index;
    }
    // Lays the tiles out now instead of at the next pass of the event loop.
    tiles_->activate();
}

void BoardPage::ShowCounters(const ShownCounters& counters) {
    succeeded_->setText(Q(counters.SucceededText));
    failed_->setText(Q(counters.FailedText));
    free_->setText(Q(counters.FreeText));
    // The empty sheet takes the red away again once the pool is no longer low.
    free_->setStyleSheet(counters.PoolLow ? QStringLiteral("color: #d32f2f;") : QString());
    perHour_->setText(Q(counters.PerHourText));
}

// The caption names what the next click does, so a running station shows the "off" caption.
void BoardPage::ShowStation(bool running, const std::string& line) {
    station_->setText(QString::fromUtf8(running ? kStationOffCaption : kStationOnCaption));
    stationLine_->setText(Q(line));
}

void BoardPage::ShowTileDetail(const std::string& text) {
    detail_->setText(Q(text));
}

// Counts the call as well as sounding it, so the count rises even where the desktop is silent.
void QtBoardView::Beep() {
    ++beeps_;
    QApplication::beep();
}

}  // namespace quenlor::ui::qt

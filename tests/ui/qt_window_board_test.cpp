// The board and the ledger page as tabs of the Qt window over the real ledger beside
// config.ini: a single burn lands on its tile, the ledger page lists it, and the board with
// every state is drawn (and saved as a picture when QUENLOR_SCREENSHOT_DIR names a folder).
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>

#include "ledger/ledger.h"
#include "qt_window_fixture.h"
#include "ui/qt/bench_pages.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::qt {
namespace {

constexpr const char* kSerial = "0123456789ABCDEF0123446789ABCDEF";  // a MAC a box may carry

struct Board : WindowFixture {};

TEST_F(Board, ASingleBurnLandsOnItsTileAndTheLedgerPageListsIt) {
    Open();
    const auto book =
        ledger::OpenLedger(folder.filePath(QStringLiteral("quenlor-ledger.db")).toStdString());
    book->ImportSerials({kSerial});
    window->SetAddress(kIdBoxAddress, {127, 0, 182, 4});
    window->SetComboSelection(kIdModelCombo, 0);
    window->SetText(kIdSerialField, kSerial);
    Click(kIdWriteButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 1; }, 10000));

    window->ShowPage(1);
    auto* page = window->findChild<QWidget*>(QStringLiteral("boardPage"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(Shown(kIdWriteButton)) << "the classic form hides behind its tab";
    auto* tile = window->findChild<QPushButton*>(QStringLiteral("tile 127.0.182.4"));
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->text().contains(QStringLiteral("成功"))) << tile->text().toStdString();
    EXPECT_TRUE(tile->text().contains(QString::fromLatin1(kSerial)));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("boardSucceeded"))->text(),
              QStringLiteral("成功 1"));

    window->ShowPage(2);
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("ledgerTable"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 5)->text(), QString::fromLatin1(kSerial));
    EXPECT_EQ(table->item(0, 7)->text(), QStringLiteral("成功"));
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("ledgerPool"))
                    ->text()
                    .startsWith(QStringLiteral("串号池: 剩余 0")));

    window->ShowPage(0);
    EXPECT_TRUE(Shown(kIdWriteButton));
}

TEST_F(Board, EveryStateIsDrawnInItsColour) {
    Open();
    window->resize(1280, 800);
    window->ShowPage(1);
    std::vector<Tile> tiles;
    const TileState states[] = {TileState::Waiting,      TileState::Burning, TileState::Succeeded,
                                TileState::AlreadyBurnt, TileState::Failed,  TileState::Failed,
                                TileState::Skipped,      TileState::Left};
    int host = 1;
    for (const TileState state : states) {
        Tile tile;
        tile.Address = "127.0.182." + std::to_string(host);
        tile.Model = "EC6108V9";
        tile.Serial = kSerial;
        tile.State = state;
        tile.Alarm = state == TileState::Failed && host == 5;
        tile.Words = state == TileState::Failed ? "机顶盒已断开" : "";
        tiles.push_back(tile);
        ++host;
    }
    window->Board().ShowTiles(tiles);
    window->Board().ShowCounters({12, 2, 7, true, 95});
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        auto* button =
            window->findChild<QPushButton*>(QString::fromStdString("tile " + tiles[i].Address));
        ASSERT_NE(button, nullptr);
        const TileColours colours = ColoursOf(tiles[i].State, tiles[i].Alarm);
        EXPECT_TRUE(button->styleSheet().contains(
            QStringLiteral("#%1").arg(colours.Background, 6, 16, QLatin1Char('0'))))
            << i;
    }
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("boardFree"))->text(),
              QStringLiteral("剩余串号 7"));
    if (const QByteArray dir = qgetenv("QUENLOR_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QCoreApplication::processEvents();
        window->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/board.png"));
    }
}

}  // namespace
}  // namespace quenlor::ui::qt

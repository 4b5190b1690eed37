// The board and the ledger page as tabs of the Qt window over the real ledger beside
// config.ini: a single burn lands on its tile, the ledger page lists it, and the board with
// every state is drawn (and saved as a picture when QUENLOR_SCREENSHOT_DIR names a folder).
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>

#include "gate_runner.h"
#include "ledger/ledger.h"
#include "ledger/ledger_text.h"
#include "qt_window_fixture.h"
#include "ui/qt/bench_pages.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::qt {
namespace {

// Checks the board and ledger pages in three ways: after a single burn from the form, with tiles
// handed straight to the board, and after a scan and batch burn of four scripted boxes. Tiles are
// found by object name, "tile " plus the address, so the tests depend on that name. Page 0 is the
// form, 1 the board and 2 the ledger, and a page has to be shown before its visibility is checked.
// The burn tests also open the ledger file themselves, to fill the pool and to plant an earlier
// record.
constexpr const char* kSerial = "0123456789ABCDEF0123446789ABCDEF";  // a MAC a box may carry

struct Board : WindowFixture {};

TEST_F(Board, ASingleBurnLandsOnItsTileAndTheLedgerPageListsIt) {
    Open();
    // A second handle on the ledger file the window uses. The serial reaches the pool without the
    // window's own import, so the one message awaited below belongs to the burn.
    const auto book =
        ledger::OpenLedger(folder.filePath(QStringLiteral("quenlor-ledger.db")).toStdString());
    book->ImportSerials({kSerial});
    window->SetAddress(kIdBoxAddress, {127, 0, 182, 4});
    window->SetComboSelection(kIdModelCombo, 0);
    window->SetText(kIdSerialField, kSerial);
    Click(kIdWriteButton);
    // The wait asks for exactly one message: with two at hand the condition would stay false and
    // the test would time out.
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
    // Column 5 holds the serial and column 7 the outcome; a column inserted before them shifts
    // both numbers.
    EXPECT_EQ(table->item(0, 5)->text(), QString::fromLatin1(kSerial));
    EXPECT_EQ(table->item(0, 7)->text(), QStringLiteral("成功"));
    // One serial was imported and the burn used it, so 1 - 1 leaves 0. The check stops there
    // because more text may follow the count.
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("ledgerPool"))
                    ->text()
                    .startsWith(QStringLiteral("串号池：剩余 0")));

    window->ShowPage(0);
    EXPECT_TRUE(Shown(kIdWriteButton));
}

TEST_F(Board, EveryStateIsDrawnInItsColour) {
    Open();
    window->resize(1280, 800);
    window->ShowPage(1);
    std::vector<Tile> tiles;
    // Failed stands here twice, at positions 4 and 5, so that it can be drawn once with the alarm
    // and once without.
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
    // Tiles and counters go straight to the board, with no scan or burn behind them, so states
    // that are hard to reach together can stand side by side.
    window->Board().ShowTiles(tiles);
    window->Board().ShowCounters({12, 2, 7, true, 95});
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        auto* button =
            window->findChild<QPushButton*>(QString::fromStdString("tile " + tiles[i].Address));
        ASSERT_NE(button, nullptr);
        // The expected colour comes from ColoursOf itself: this proves that a tile wears the
        // colour of its state and alarm, not that the colours differ from one another.
        const TileColours colours = ColoursOf(tiles[i].State, tiles[i].Alarm);
        // The colour is written as six hex digits in lower case, padded with zeros: 0xFF becomes
        // "#0000ff". The search minds case, so a style sheet with "#0000FF" would not match.
        EXPECT_TRUE(button->styleSheet().contains(
            QStringLiteral("#%1").arg(colours.Background, 6, 16, QLatin1Char('0'))))
            << i;
    }
    // The third of the counters given above, 7, is the one this label shows.
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("boardFree"))->text(),
              QStringLiteral("剩余串号 7"));
    if (const QByteArray dir = qgetenv("QUENLOR_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QCoreApplication::processEvents();
        window->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/board.png"));
    }
}

// A batch over a box burnt before (known by its identity), one cut off on the line carrying
// its serial, one never reached and one that takes: each tile shows its own box's serial or
// none, the counters count boxes, and the pool's count is there outside station mode. At the
// window's opening size nothing of the board or the serial list's 状态 column is cut.
TEST_F(Board, ABatchsTilesShowEachBoxsOwnSerialAndTheCountsOfBoxes) {
    auto gate = std::make_shared<testing::GateRunner>();
    runner = gate;
    probes = std::make_shared<testing::OpenProber>();
    const std::string cid = "0123456789abcdef0123456789abcdef";
    gate->Script.Answer("| od ", "/system/bin/sh: od: not found\r\n");
    gate->Script.Answer("hexdump -v", "/system/bin/sh: hexdump: not found\r\n");
    // The box at .1 answers with the identity that the earlier record below carries, which is how
    // it comes to be known as burnt.
    gate->Script.Answer("adb -s 127.0.183.1:5555 shell \"cat /sys/block", cid + "\n\n");
    gate->Script.Answer("skset sn", "error: closed\n");
    gate->Script.Answer("adb connect 127.0.183.3", "failed to connect to 127.0.183.3:5555\n");
    Open();
    // The batch asks before it burns; this answers yes so that it goes ahead.
    window->SetQuestionHandler([](const std::string&) { return true; });
    const std::string earlier = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB1";
    {
        // The inner block drops this ledger handle before the scan and the batch begin.
        const auto book =
            ledger::OpenLedger(folder.filePath(QStringLiteral("quenlor-ledger.db")).toStdString());
        ledger::LedgerRecord burnt;
        burnt.Time = "2026-12-14T08:00:00Z";
        // The old record names .9 while the box now stands at .1, so the address cannot link the
        // two; BoxId has to.
        burnt.Address = "127.0.183.9";
        burnt.Model = "EC6108V9";
        burnt.Serial = earlier;
        burnt.Outcome = ledger::kOutcomeSucceeded;
        burnt.BoxId = cid;
        // PoolChange::None leaves the pool alone: the earlier serial is not in it, and the pool
        // starts with just the six imported next.
        book->AddRecords({{burnt, ledger::PoolChange::None}});
        book->ImportSerials({"0123456789ABCDEF0123446789ABCD01", "0123456789ABCDEF0123446789ABCD02",
                             "0123456789ABCDEF0123446789ABCD03", "0123456789ABCDEF0123446789ABCD04",
                             "0123456789ABCDEF0123446789ABCD05",
                             "0123456789ABCDEF0123446789ABCD06"});
    }
    Find<IpAddressEdit>(*window, kIdStartAddress)->SetNumbers({127, 0, 183, 1});
    Find<IpAddressEdit>(*window, kIdEndAddress)->SetNumbers({127, 0, 183, 4});
    scans->Found = {{"127.0.183.1", {true, "127.0.183.1", "5555", "EC6108V9", "", ""}},
                    {"127.0.183.2", {true, "127.0.183.2", "5555", "E900V21E", "", ""}},
                    {"127.0.183.3", {true, "127.0.183.3", "5555", "EC6108V9", "", ""}},
                    {"127.0.183.4", {true, "127.0.183.4", "5555", "EC6108V9", "", ""}}};
    Click(kIdScanButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Controller().ScanRunning(); }, 10000));
    window->Controller().OnBatchBurn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Controller().BatchRunning(); }, 20000));

    window->ShowPage(1);
    // An address without a tile gives an empty text, which would pass the check that .3 shows no
    // serial. The loop further down therefore asserts that the four tiles exist.
    const auto tileText = [&](const char* address) {
        auto* tile =
            window->findChild<QPushButton*>(QStringLiteral("tile ") + QLatin1String(address));
        return tile != nullptr ? tile->text() : QString();
    };
    EXPECT_TRUE(tileText("127.0.183.1").contains(QString::fromStdString(earlier)))
        << tileText("127.0.183.1").toStdString();
    // The text sought is what the six pool serials have in common, without their last digit, so it
    // does not matter which of them the box was handed.
    EXPECT_TRUE(tileText("127.0.183.2").contains(QStringLiteral("0123456789ABCDEF0123446789ABCD0")))
        << "held for the box it was sent to: " << tileText("127.0.183.2").toStdString();
    EXPECT_FALSE(tileText("127.0.183.3").contains(QStringLiteral("0123456789ABCDEF")))
        << "given back to the pool: " << tileText("127.0.183.3").toStdString();
    // Every line ends inside its tile (as wide as the grid counts it); the burnt box's long
    // words are whole in its tooltip.
    for (const char* address : {"127.0.183.1", "127.0.183.2", "127.0.183.3", "127.0.183.4"}) {
        auto* tile =
            window->findChild<QPushButton*>(QStringLiteral("tile ") + QLatin1String(address));
        ASSERT_NE(tile, nullptr) << address;
        // Polishing applies the style sheet, so that font() is the font the tile is drawn with.
        // Measured earlier, the widths could be those of another font.
        tile->ensurePolished();
        const QFontMetrics metrics(tile->font());
        for (const QString& line : tile->text().split(QLatin1Char('\n'))) {
            // The limit is the minimum width less 16 pixels: a tile with a minimum of 240 may
            // carry lines up to 224 wide, however wide it is at the moment.
            EXPECT_LE(metrics.horizontalAdvance(line), tile->minimumWidth() - 16)
                << address << ": " << line.toStdString();
        }
    }
    auto* burnt = window->findChild<QPushButton*>(QStringLiteral("tile 127.0.183.1"));
    // The tile's last line may be cut short with an ellipsis (U+2026). That one character is taken
    // off before comparing, so "abc…" asks for a tooltip beginning with "abc"; an uncut line is
    // compared whole.
    QString words = burnt->text().split(QLatin1Char('\n')).last();
    words.chop(words.endsWith(QChar(0x2026)) ? 1 : 0);
    EXPECT_TRUE(burnt->toolTip().startsWith(words)) << burnt->toolTip().toStdString();
    // Just the box at .4 counts as a success. The box burnt earlier counts neither here nor among
    // the failures, which are .2 and .3.
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("boardSucceeded"))->text(),
              QStringLiteral("成功 1"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("boardFailed"))->text(),
              QStringLiteral("失败 2"));
    // Six serials were imported: one went onto .4, one stays held for .2, and the one for .3 came
    // back, so 6 - 2 = 4.
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("boardFree"))->text(),
              QStringLiteral("剩余串号 4"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("boardPerHour"))->text(),
              QStringLiteral("每小时 -"));
    // Strictly smaller in both directions: the window opens with room to spare above its minimum
    // size.
    EXPECT_LT(window->minimumWidth(), window->width());
    EXPECT_LT(window->minimumHeight(), window->height());
    if (const QByteArray dir = qgetenv("QUENLOR_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QCoreApplication::processEvents();
        window->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/board-after-batch.png"));
        window->ShowPage(0);
        // Pending layout and paint events are handled first, so that the picture shows the form
        // just switched to.
        QCoreApplication::processEvents();
        window->grab().save(QString::fromLocal8Bit(dir) +
                            QStringLiteral("/classic-default-size.png"));
    }
}

}  // namespace
}  // namespace quenlor::ui::qt

// The Qt window's operator aids, driven through the real controls: the status bar during and
// after a scan, the stop button, the target line, keys on the lists, the lists' menu, sorting,
// resizing, message boxes, Chinese standard texts, and the tab order.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "qt_window_fixture.h"
#include "settings/settings.h"
#include "ui/qt/chinese_translations.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/qt/message_box.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::qt {
namespace {

// Works the window through its widgets and reads the result back from labels, tables, menus, the
// clipboard, files and the keyboard focus. The window tests share one course: Open, then staged
// answers in scans->Found or burns->Answer, then clicks and keys, then the checks. Answers have to
// be staged before the click that uses them, and after a click the tests wait with qWaitFor, which
// keeps events running so that results can arrive. Box fills a found box's record with a fixed
// port, build and model. ChineseTexts alone needs no window.
DeviceRecord Box(const std::string& address, const std::string& equipment) {
    return {true, address, "5555", equipment, "B1", "M1"};
}

struct Console : WindowFixture {
    QString Text(int id) { return Find<QLabel>(*window, id)->text(); }
    QTableWidget* List(int id) { return Find<QTableWidget>(*window, id); }
    void ScanRange(int first, int last) {
        Find<IpAddressEdit>(*window, kIdStartAddress)->SetNumbers({127, 0, 90, first});
        Find<IpAddressEdit>(*window, kIdEndAddress)->SetNumbers({127, 0, 90, last});
    }
    // A failed ASSERT leaves this helper, not the test that called it: the failure is recorded and
    // the caller's next lines still run.
    void ScanToEnd() {
        Click(kIdScanButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Controller().ScanRunning(); }, 10000));
    }
    // The menu is built afresh and never popped up, so no event loop of its own blocks the test.
    // The action is named by its object name, not by the Chinese text. A greyed entry fails here
    // instead of being triggered, as an operator could not pick it either. The menu is deleted on
    // return, after the action has run.
    void Trigger(int listId, const char* action) {
        std::unique_ptr<QMenu> menu(window->BuildListMenu(List(listId)));
        auto* found = menu->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(found, nullptr) << action;
        ASSERT_TRUE(found->isEnabled()) << action;
        found->trigger();
    }
};

TEST_F(Console, TheScanButtonStopsAScanAndTheStatusBarTellsHowItWent) {
    Open();
    ScanRange(10, 14);
    scans->Found = {{"127.0.90.10", Box("127.0.90.10", "EC6108V9")}};
    // Hold keeps the scan from finishing, so that the second click on the button meets a scan
    // still under way.
    scans->Hold = true;
    auto* scan = Find<QPushButton>(*window, kIdScanButton);
    Click(kIdScanButton);
    EXPECT_EQ(scan->text(), QStringLiteral("停止"));
    // The found box has its row while the scan is still running; rows do not wait for the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return List(kIdResultList)->rowCount() == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Text(kIdStatusScan) == QStringLiteral("正在扫描 2/5 · 127.0.90.11"); }, 10000))
        << Text(kIdStatusScan).toStdString();
    // The same button now stops the scan. The row found so far has to stay, and no message box may
    // come up.
    Click(kIdScanButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Controller().ScanRunning(); }, 10000));
    // Only the beginning is compared, since the time that follows differs from run to run.
    EXPECT_TRUE(Text(kIdStatusScan).startsWith(QStringLiteral("已停止 · 找到 1 台，用时 ")))
        << Text(kIdStatusScan).toStdString();
    EXPECT_EQ(scan->text(), QStringLiteral("扫    描"));
    EXPECT_EQ(List(kIdResultList)->rowCount(), 1);
    EXPECT_TRUE(messages.empty());

    // A scan run to its end drops the word for stopped from the status text, which shows that the
    // stop left nothing behind for the next scan.
    scans->Hold = false;
    ScanToEnd();
    EXPECT_TRUE(Text(kIdStatusScan).startsWith(QStringLiteral("找到 1 台，用时 ")));
}

TEST_F(Console, TheTargetLineFollowsTheFormAndEnterOnARowPicksIt) {
    Open();
    ScanRange(20, 22);
    scans->Found = {{"127.0.90.21", Box("127.0.90.21", "EC6108V9")},
                    {"127.0.90.22", Box("127.0.90.22", "HG680V")}};
    ScanToEnd();
    Import(WriteList("list.txt",
                     "0123456789abcdef0123446789abcdef\nFEDCBA9876543210FEDCBA9876543210\n"));

    // Highlighting a row is not picking it: the target stays the form's.
    auto* results = List(kIdResultList);
    results->setFocus();
    results->setCurrentCell(1, 0);
    // This is the address and model the form holds before a box is picked; the row under the
    // cursor is .22.
    EXPECT_TRUE(Text(kIdStatusTarget).startsWith(QStringLiteral("目标：192.168.0.100 · CM101s")))
        << Text(kIdStatusTarget).toStdString();
    QTest::keyClick(results, Qt::Key_Return);
    EXPECT_TRUE(burns->Requests().empty());  // Enter on a row picks, it does not burn
    // The extra parentheses around the expected value keep the preprocessor from splitting the
    // braces' commas into further macro arguments.
    EXPECT_EQ(Find<IpAddressEdit>(*window, kIdBoxAddress)->Numbers(),
              (AddressNumbers{127, 0, 90, 22}));
    EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(*window, kIdSerialField));

    auto* serials = List(kIdSerialList);
    serials->setFocus();
    serials->setCurrentCell(1, 1);
    // Space picks a row just as Enter does. The target line shortens the serial to its first and
    // last four characters and makes the MAC from the last twelve: BA9876543210 reads
    // BA:98:76:54:32:10.
    QTest::keyClick(serials, Qt::Key_Space);
    EXPECT_EQ(
        Text(kIdStatusTarget),
        QStringLiteral("目标：127.0.90.22 · HG680V · 串号 FEDC…3210 → MAC BA:98:76:54:32:10"));
    EXPECT_EQ(Text(kIdSerialCounter), QStringLiteral("32/32"));
    // The focus waits in the serial field: Enter burns what the target line names.
    EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(*window, kIdSerialField));
    // The key goes to whatever holds the focus, so this burn also proves that the pick left the
    // focus where Enter burns.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000));
    ASSERT_EQ(burns->Requests().size(), 1u);
    EXPECT_EQ(burns->Requests()[0].Address, "127.0.90.22");
    EXPECT_EQ(burns->Requests()[0].SerialText, "FEDCBA9876543210FEDCBA9876543210");
    EXPECT_TRUE(Text(kIdStatusOutcome).endsWith(QStringLiteral(" 烧写成功!")));

    // Changing the model by hand changes the target line too.
    Find<QComboBox>(*window, kIdModelCombo)->setCurrentIndex(12);
    // Entry 12 of the model list is EC6108V9; models added before it move the number.
    EXPECT_TRUE(Text(kIdStatusTarget).contains(QStringLiteral("· EC6108V9 ·")));
}

TEST_F(Console, TheListsMenuCopiesExportsAndReloads) {
    Open();
    ScanRange(30, 31);
    scans->Found = {{"127.0.90.30", Box("127.0.90.30", "EC6108V9")},
                    {"127.0.90.31", {true, "127.0.90.31", "5888", "Box, \"two\"", "B2", "M2"}}};
    ScanToEnd();
    auto* results = List(kIdResultList);
    // One row of two is selected: the copy takes just that row, while the export below writes
    // both.
    results->selectRow(1);
    Trigger(kIdResultList, "copy");
    // Copied cells are separated by tabs and taken as they are, quotes and comma included. The
    // last column, box_id, is empty, which leaves a tab right before the line end.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("2\t127.0.90.31\t5888\tBox, \"two\"\tB2\tM2\t\n"));
    Trigger(kIdResultList, "exportCsv");
    EXPECT_EQ(ReadFile(folder.filePath(QStringLiteral("export.csv"))),
              "\xEF\xBB\xBF"
              "序号,IP地址,端口号,Equipment,BuildID,Model,box_id\n"
              "1,\"=\"\"127.0.90.30\"\"\",5555,EC6108V9,B1,M1,\n"
              "2,\"=\"\"127.0.90.31\"\"\",5888,\"Box, \"\"two\"\"\",B2,M2,\n");

    const QString list = WriteList("list.txt", "A\n");
    Import(list);
    ASSERT_EQ(List(kIdSerialList)->rowCount(), 1);
    // The same file is written again with a second line. Reload gets no path from the test, so the
    // rise from one row to two shows that the window remembers the imported file.
    WriteList("list.txt", "A\nB\n");
    Trigger(kIdSerialList, "reload");
    EXPECT_EQ(List(kIdSerialList)->rowCount(), 2);
    EXPECT_TRUE(messages.empty());
}

// The menus as the window draws them: the controller's entries in order, its lines between
// groups and its greyed entries, the copy's key beside it; 看板 and 烧写记录 open their tabs.
TEST_F(Console, TheListsMenusDrawTheControllersEntries) {
    // Writes a menu down as lines: "-" for a separator and brackets around a greyed entry. The
    // model lambda below uses the same notation, so the two lists can be compared directly.
    const auto drawn = [&](int listId) {
        QStringList lines;
        std::unique_ptr<QMenu> menu(window->BuildListMenu(List(listId)));
        for (const QAction* action : menu->actions()) {
            lines << (action->isSeparator() ? QStringLiteral("-")
                      : action->isEnabled() ? action->text()
                                            : QStringLiteral("[%1]").arg(action->text()));
        }
        return lines;
    };
    const auto model = [&](int listId) {
        QStringList lines;
        for (const MenuEntry& entry : window->Controller().ListMenu(listId)) {
            const QString text = QString::fromStdString(entry.Text);
            lines << (entry.Command == kMenuSeparator ? QStringLiteral("-")
                      : entry.Enabled                 ? text
                                                      : QStringLiteral("[%1]").arg(text));
        }
        return lines;
    };
    Open();
    // Before a scan or an import just the two page entries are enabled. Spelling this menu out
    // also guards the comparison below, which would pass if both sides were empty.
    EXPECT_EQ(drawn(kIdResultList),
              (QStringList{QStringLiteral("[复制\tCtrl+C]"), QStringLiteral("[导出...]"),
                           QStringLiteral("[读取]"), QStringLiteral("-"), QStringLiteral("看板"),
                           QStringLiteral("烧写记录"), QStringLiteral("-"),
                           QStringLiteral("[批量烧写]")}));
    ScanRange(40, 40);
    scans->Found = {{"127.0.90.40", Box("127.0.90.40", "EC6108V9")}};
    ScanToEnd();
    // With a selected row, a found box and a loaded list, entries that were greyed above can now
    // be enabled, so the comparison covers that state too.
    List(kIdResultList)->selectRow(0);
    Import(WriteList("list.txt", "0123456789abcdef0123446789abcdef\n"));
    for (const int listId : {kIdResultList, kIdSerialList}) {
        EXPECT_EQ(drawn(listId), model(listId)) << listId;
    }
    std::unique_ptr<QMenu> menu(window->BuildListMenu(List(kIdResultList)));
    // The text after the tab in the entry is just what is displayed; the key itself has to be set
    // as the action's shortcut.
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("copy"))->shortcut(),
              QKeySequence(QKeySequence::Copy));

    Trigger(kIdResultList, "board");
    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("boardPage"))->isVisible());
    // Back to the form first, so that the ledger entry is also tried from there and the hidden
    // write button below means something.
    window->ShowPage(0);
    Trigger(kIdResultList, "ledger");
    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("ledgerTable"))->isVisible());
    EXPECT_FALSE(Shown(kIdWriteButton));
}

TEST_F(Console, AHeaderClickSortsWholeRowsAndColumnsFitTheirContent) {
    Open();
    ScanRange(8, 11);
    scans->Found = {{"127.0.90.8", Box("127.0.90.8", "a-rather-long-equipment-name-X")},
                    {"127.0.90.9", Box("127.0.90.9", "B")},
                    {"127.0.90.10", Box("127.0.90.10", "C")},
                    {"127.0.90.11", Box("127.0.90.11", "A")}};
    ScanToEnd();
    auto* results = List(kIdResultList);
    const QFontMetrics metrics(results->font());
    // Column 3 holds the long name; the column has to be at least as wide as that text in the
    // list's own font.
    EXPECT_GE(results->columnWidth(3),
              metrics.horizontalAdvance(QStringLiteral("a-rather-long-equipment-name-X")));

    // Joins one column's cells from the top row down, so that a single comparison checks the order
    // of the rows.
    auto column = [&](int c) {
        QStringList texts;
        for (int row = 0; row < results->rowCount(); ++row) {
            texts << results->item(row, c)->text();
        }
        return texts.join(QLatin1Char(' '));
    };
    // Clicks the middle of the column's header, away from its edges, where a press would start
    // resizing the column instead of sorting. The position is relative to the header's viewport,
    // which is why the click goes there.
    auto clickHeader = [&](int c) {
        QHeaderView* header = results->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    // Addresses sort as numbers (.8 before .10); a second click turns the order round.
    const QString up = QStringLiteral("127.0.90.8 127.0.90.9 127.0.90.10 127.0.90.11");
    const QString down = QStringLiteral("127.0.90.11 127.0.90.10 127.0.90.9 127.0.90.8");
    clickHeader(1);
    // Which way the first click sorts is left open. If it came out ascending, one more click makes
    // it descending, so both cases go on from the same order.
    const QString first = column(1);
    EXPECT_TRUE(first == up || first == down) << first.toStdString();
    if (first == up) {
        clickHeader(1);
    }
    EXPECT_EQ(column(1), down);
    EXPECT_EQ(column(0), QStringLiteral("4 3 2 1"));  // the numbers stay with their rows
    clickHeader(1);
    EXPECT_EQ(column(1), up);
    // Descending again, so the top row is .11; with the rows as they were found it would be .8.
    clickHeader(1);
    // A pick reads the row as shown.
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, {},
                       results->visualRect(results->model()->index(0, 0)).center());
    // Had the pick used the order of the scan, this would read 127.0.90.8.
    EXPECT_EQ(Find<IpAddressEdit>(*window, kIdBoxAddress)->Numbers(),
              (AddressNumbers{127, 0, 90, 11}));
}

TEST_F(Console, TheWindowGrowsItsListsAndNeverShrinksBelowTheTemplate) {
    Open();
    // Opened larger than the template, which stays the smallest size.
    window->resize(window->minimumSize());
    QTest::qWait(20);
    const QSize start = window->size();
    // Makes sure the window really took its smallest size, since the growth below is measured from
    // there.
    EXPECT_EQ(window->minimumSize(), start);
    auto* results = List(kIdResultList);
    auto* serials = List(kIdSerialList);
    const QRect resultsBefore = results->geometry();
    const QRect serialsBefore = serials->geometry();
    const QRect writeBefore = Find<QWidget>(*window, kIdWriteButton)->geometry();
    window->resize(start + QSize(200, 100));
    QTest::qWait(20);
    // Both lists take the full 200 of extra width, but share the 100 of extra height: the upper
    // one grows by 50, which pushes the write button and the lower list down by 50, and the lower
    // list's bottom edge ends up 100 lower.
    EXPECT_EQ(results->width(), resultsBefore.width() + 200);
    EXPECT_EQ(results->height(), resultsBefore.height() + 50);
    EXPECT_EQ(serials->width(), serialsBefore.width() + 200);
    EXPECT_EQ(serials->geometry().bottom(), serialsBefore.bottom() + 100);
    EXPECT_EQ(Find<QWidget>(*window, kIdWriteButton)->geometry(), writeBefore.translated(0, 50));
    auto* status = Find<QLabel>(*window, kIdStatusTarget);
    EXPECT_GT(status->mapTo(window.get(), QPoint(0, 0)).y(), serials->geometry().bottom());
    // The label's lower edge is converted to window coordinates before it is compared with the
    // window's height.
    EXPECT_LE(status->mapTo(window.get(), QPoint(0, status->height())).y(), window->height());
}

TEST_F(Console, FailuresWarnAndTheTitleFits) {
    Open();
    burns->Answer = {WriteOutcome::Failed, "烧写失败!", "第 2 行: error: device offline"};
    Click(kIdWriteButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000));
    // The outcome and its detail are joined by a line break in the message and by " · " in the
    // status bar, and a failed burn is shown as a warning.
    EXPECT_EQ(messages[0], std::make_pair(std::string("烧写失败!\n第 2 行: error: device offline"),
                                          MessageKind::Warning));
    EXPECT_TRUE(Text(kIdStatusOutcome)
                    .endsWith(QStringLiteral(" 烧写失败! · 第 2 行: error: device offline")));

    const QString title = QStringLiteral("Quenlor 机顶盒串号烧写");
    const auto box =
        MakeMessageBox(window.get(), title, QStringLiteral("OK"), MessageKind::Warning);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    // The box has to be wider than its title by more than 60 pixels even with a text as short as
    // "OK", which would not widen it by itself.
    EXPECT_GT(box->sizeHint().width(), box->fontMetrics().horizontalAdvance(title) + 60);
    EXPECT_EQ(MakeMessageBox(nullptr, title, QStringLiteral("x"), MessageKind::Stop)->icon(),
              QMessageBox::Critical);
}

TEST(ChineseTexts, TheStandardButtonsReadChinese) {
    ASSERT_TRUE(InstallChineseTranslations(*QCoreApplication::instance()));
    // translate() hands back the English source text when no translation is found, so these
    // comparisons fail if the texts are missing.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Open"), QStringLiteral("打开"));
}

TEST_F(Console, TabFollowsTheFormsReadingOrder) {
    Open();
    // The window opens on the form's first stop, not on the tab bar above it.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("ctl1000"));
    auto* serial = Find<QWidget>(*window, kIdSerialField);
    serial->setFocus();
    std::vector<QString> order;
    // Each Tab goes to the widget that has the focus at that moment, so the walk follows the real
    // chain. The names are collected first and compared together, so that a failure prints the
    // whole order.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(order,
              (std::vector<QString>{QStringLiteral("ctl1027"), QStringLiteral("ctl1017"),
                                    QStringLiteral("ctl1018"), QStringLiteral("readBox"),
                                    QStringLiteral("ctl1023"), QStringLiteral("ctl1023browse")}));
    // From the scan options down to the scan button, the batch beside it and the list both
    // work on.
    Find<QWidget>(*window, kIdTimeOut)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("ctl1026"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("batchBurn"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("ctl1011"));
    // The list is one stop however many cells it has: the arrows move inside it, Tab leaves.
    scans->Found = {{"127.0.0.1", {true, "127.0.0.1", "5555", "EC6108V9", "B", "M"}}};
    // A row is needed first: in an empty list there would be no cells for Tab to stop at, and the
    // check would prove nothing.
    Click(kIdScanButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Controller().ScanRunning(); }, 10000));
    auto* results = Find<QWidget>(*window, kIdResultList);
    results->setFocus();
    QTest::keyClick(results, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("ctl1013"));
}

// 导出 in the real save box: a workbook offered first, CSV second, and a name typed without its
// ending gets the chosen type's.
TEST_F(Console, TheExportBoxOffersAWorkbookFirstAndWritesTheChosenType) {
    Open();
    // An empty handler takes away the fixture's ready answer, so the window opens its real save
    // box.
    window->SetSavePathHandler({});
    ScanRange(10, 10);
    scans->Found = {{"127.0.90.10", Box("127.0.90.10", "EC6108V9")}};
    ScanToEnd();
    for (const bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "CSV chosen" : "as offered");
        // The filter list also serves as the mark that the box has been answered: once it is
        // filled, later ticks of the timer return at once.
        QStringList filters;
        QTimer answer;
        answer.setInterval(20);
        // OnExportCsv does not return while the modal box is open, so the box is answered from a
        // timer that runs inside the box's own event loop. It looks every 20 ms until the box is
        // up.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (box == nullptr || !filters.isEmpty()) {
                return;
            }
            filters = box->nameFilters();
            if (csv) {
                // As the operator picks it from the list, which is what the box follows.
                auto* types = box->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                ASSERT_NE(types, nullptr);
                // Setting the index in code emits neither activated nor textActivated, which Qt
                // keeps for a choice made by the user, so both are emitted by hand.
                types->setCurrentIndex(1);
                emit types->activated(1);
                emit types->textActivated(types->itemText(1));
            }
            box->setDirectory(folder.path());
            // Typed by the operator, without an ending.
            auto* name = box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QStringLiteral("out"));
            // accept() is protected in QFileDialog and public in QDialog, hence the cast. The call
            // is virtual, so the file box's own version still runs.
            static_cast<QDialog*>(box)->accept();  // as its 保存 button does
        });
        answer.start();
        window->Controller().OnExportCsv();
        answer.stop();
        // value() gives an empty string for a missing entry, so a box that never came up fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(filters.value(0), QStringLiteral("Excel 工作簿 (*.xlsx)"));
        EXPECT_EQ(filters.value(1), QStringLiteral("CSV (*.csv)"));
        const std::string written =
            ReadFile(folder.filePath(csv ? QStringLiteral("out.csv") : QStringLiteral("out.xlsx")));
        // Three bytes are compared for a CSV and four for a workbook. The content is checked as
        // well as the name, so a CSV saved under the workbook's ending would fail.
        EXPECT_EQ(written.substr(0, csv ? 3 : 4), csv ? "\xEF\xBB\xBF" : "PK\x03\x04")
            << "a CSV with its byte-order mark, or a workbook (a zip)"
            << QDir(folder.path()).entryList().join(QStringLiteral(",")).toStdString();
    }
}

}  // namespace
}  // namespace quenlor::ui::qt

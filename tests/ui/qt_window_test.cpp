// The Qt window on the offscreen platform: controls found by their "ctl<id>" names, driven by
// simulated clicks and keys. The burn and, where no box is needed, the scan are fakes; the
// settings are a real config.ini in a folder of the test's own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "qt_window_fixture.h"
#include "settings/settings.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/qt/quenlor_window.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::qt {
namespace {

// Reads the defaults from the widgets first and then the file that opening left behind, so a
// default shown on screen but not stored can be told from one that was written.
TEST_F(WindowFixture, FirstStartShowsDefaultsAndCreatesConfigWithTheModeOnly) {
    Open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quenlor 机顶盒串号烧写 " QUENLOR_VERSION));
    EXPECT_TRUE(Find<QAbstractButton>(*window, kIdMultiIp)->isChecked());
    EXPECT_TRUE(Shown(kIdStartAddress));
    EXPECT_TRUE(Shown(kIdEndAddress));
    EXPECT_EQ(Find<IpAddressEdit>(*window, kIdStartAddress)->Numbers(),
              (AddressNumbers{192, 168, 0, 100}));
    EXPECT_EQ(Find<IpAddressEdit>(*window, kIdEndAddress)->Numbers(),
              (AddressNumbers{192, 168, 0, 110}));
    EXPECT_EQ(Find<QLineEdit>(*window, kIdTimeOut)->text(), QStringLiteral("200"));
    // The position in this combo is the model number used elsewhere: selection 12 is EC6108V9 in
    // the target line. Checking the first entry, the count of 18 and index 17 as the last pins
    // both ends of that order.
    auto* models = Find<QComboBox>(*window, kIdModelCombo);
    EXPECT_EQ(models->currentText(), QStringLiteral("CM101s"));
    EXPECT_EQ(models->count(), 18);
    EXPECT_EQ(models->itemText(17), QStringLiteral("ZTE-B860A"));
    auto* results = Find<QTableWidget>(*window, kIdResultList);
    EXPECT_EQ(results->columnCount(), 8);
    EXPECT_EQ(results->horizontalHeaderItem(5)->text(), QStringLiteral("Model"));
    EXPECT_EQ(results->horizontalHeaderItem(6)->text(), QStringLiteral("状态"));
    EXPECT_EQ(results->horizontalHeaderItem(7)->text(), QStringLiteral("盒子标识"));
    EXPECT_EQ(results->columnWidth(1), 120);
    EXPECT_EQ(Find<QTableWidget>(*window, kIdSerialList)->columnWidth(1), 292);

    const std::string config = ReadFile(Config());
    EXPECT_NE(config.find("[Quenlor]"), std::string::npos);
    EXPECT_NE(config.find("MultiIP=1"), std::string::npos);
    // Each stored key brings one '=', so a single one in the whole file means MultiIP stands
    // alone: the addresses and the 200 shown above are defaults that were not written.
    EXPECT_EQ(std::count(config.begin(), config.end(), '='), 1) << config;
}

// The settings are read back from disk straight after each click, so the mode has to be stored by
// the click itself and not at close. The stored values are 2 with both address fields hidden and 0
// with the start address alone.
TEST_F(WindowFixture, ModeClicksHideFieldsAndStoreTheMode) {
    Open();
    Click(kIdSwitchMode);
    EXPECT_FALSE(Shown(kIdStartAddress));
    EXPECT_FALSE(Shown(kIdEndAddress));
    EXPECT_EQ(LoadSettingsFrom(Config().toStdString()).MultiIP, 2);
    Click(kIdSingleIp);
    EXPECT_TRUE(Shown(kIdStartAddress));
    EXPECT_FALSE(Shown(kIdEndAddress));
    EXPECT_EQ(LoadSettingsFrom(Config().toStdString()).MultiIP, 0);
}

TEST_F(WindowFixture, SerialFieldTakesHexOnlyDropsNothingAndCounts) {
    Open();
    const auto counter = [&] { return Find<QLabel>(*window, kIdSerialCounter)->text(); };
    auto* serial = Find<QLineEdit>(*window, kIdSerialField);
    serial->setFocus();
    // These are 33 keys, but X is no hex digit and is dropped, which leaves 32 characters, with a
    // to f raised to capitals.
    QTest::keyClicks(serial, QStringLiteral("0123456789abcdef0123456789abcdefX"));
    EXPECT_EQ(serial->text(), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    // A 33rd digit is kept, not beeped away: the counter shows it and the write refuses.
    QTest::keyClick(serial, Qt::Key_0);
    EXPECT_EQ(serial->text().size(), 33);
    EXPECT_EQ(counter(), QStringLiteral("33/32"));
    // The program's own text is not cut; what is typed next replaces it, and once the
    // operator edits it, it is theirs.
    window->SetText(kIdSerialField, std::string(40, 'a'));
    EXPECT_EQ(serial->text(), QString(40, QLatin1Char('A')));
    // Backspace counts as an edit: it takes one character off the 40 and ends the state in which
    // typing replaces the program's text. The B is therefore appended to the 39 that are left.
    QTest::keyClick(serial, Qt::Key_Backspace);
    QTest::keyClick(serial, Qt::Key_B);
    EXPECT_EQ(serial->text(), QString(39, QLatin1Char('A')) + QLatin1Char('B'));
    window->SetText(kIdSerialField, std::string(40, 'a'));
    // The same text with no edit in between: the first key typed replaces all 40 characters, so B
    // stands alone.
    QTest::keyClick(serial, Qt::Key_B);
    EXPECT_EQ(serial->text(), QStringLiteral("B"));

    // Hex digits only, typed or pasted (a paste trimmed first, refused whole otherwise).
    serial->clear();
    // Each key is judged by itself: 0, 1 and A pass, while g, the blank, z and the dash are
    // dropped without stopping the keys after them. Three characters remain, hence 3/32.
    QTest::keyClicks(serial, QStringLiteral("0g1 z-A"));
    EXPECT_EQ(serial->text(), QStringLiteral("01A"));
    EXPECT_EQ(counter(), QStringLiteral("3/32"));
    const auto target = Find<QLabel>(*window, kIdStatusTarget)->text();
    EXPECT_TRUE(target.endsWith(QStringLiteral("串号未就绪（3/32）"))) << target.toStdString();
    serial->clear();
    // Blanks and the line end around the pasted text are trimmed before the hex check, so a serial
    // copied with its line break still gives 32 characters.
    QApplication::clipboard()->setText(QStringLiteral("  0123456789abcdef0123456789abcdef\r\n"));
    QTest::keyClick(serial, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(serial->text(), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(counter(), QStringLiteral("32/32"));
    serial->clear();
    // The blank is inside the text, where trimming does not reach it. The field was cleared just
    // before, so an empty field shows that not even the leading 0123 was taken.
    QApplication::clipboard()->setText(QStringLiteral("0123 4567"));
    QTest::keyClick(serial, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(serial->text().isEmpty());
}

TEST_F(WindowFixture, ImportListsLinesOnConfirmAndADoubleClickPicksOne) {
    Open();
    auto* path = Find<QLineEdit>(*window, kIdImportPath);
    auto* list = Find<QTableWidget>(*window, kIdSerialList);
    // Typing reads nothing, whatever the partial path names ("/" is a folder).
    path->setFocus();
    QTest::keyClicks(path, QStringLiteral("/"));
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_TRUE(messages.empty());

    // The blank line gets no row and no number, so B is 2 although it stands on the third line of
    // the file. B also counts without a line break after it.
    Import(WriteList("ab.txt", "A\n\nB"));
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("A"));
    EXPECT_EQ(list->item(1, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(list->item(1, 1)->text(), QStringLiteral("B"));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(burns->Requests().empty());  // the Enter confirmed the path, it did not burn
    EXPECT_EQ(LoadSettingsFrom(Config().toStdString()).SerialList,
              folder.filePath(QStringLiteral("ab.txt")).toStdString());

    // Forty digits are eight more than a serial has. The list and the double click must pass them
    // on whole, in capitals and without the \r of the file's line ends, so that an overlong line
    // is not quietly turned into a valid serial.
    const QByteArray line40 = "0123456789abcdef0123456789abcdef01234567";
    Import(WriteList("long.txt", "first\r\n" + line40 + "\r\n"));
    ASSERT_EQ(list->rowCount(), 2);
    DoubleClickRow(kIdSerialList, 1);
    EXPECT_EQ(Find<QLineEdit>(*window, kIdSerialField)->text(),
              QString::fromLatin1(line40).toUpper());

    // A path that names no file: the file-error box once it is confirmed by leaving the
    // field, an empty list, and no second box when the field is left again.
    path->setFocus();
    // The key lands behind the path already in the field and makes it long.txtx. Until the path is
    // confirmed the list keeps the two rows of the last import.
    QTest::keyClick(path, Qt::Key_X);
    EXPECT_EQ(list->rowCount(), 2);
    // Moving the focus away is what confirms the path here: the read fails, the old rows go and
    // one Stop message appears, all before setFocus returns, so no wait is needed.
    Find<QLineEdit>(*window, kIdTimeOut)->setFocus();
    EXPECT_EQ(list->rowCount(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second, MessageKind::Stop);
    EXPECT_NE(messages[0].first.find("long.txtx"), std::string::npos) << messages[0].first;
    path->setFocus();
    Find<QLineEdit>(*window, kIdTimeOut)->setFocus();
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(WindowFixture, ResetClearsOnlyTheSerialFieldAndFocusesIt) {
    Open();
    Import(WriteList("ab.txt", "A\nB\n"));
    auto* serial = Find<QLineEdit>(*window, kIdSerialField);
    serial->setText(QStringLiteral("ABC"));
    // The focus is moved off the serial field first; otherwise the focus check after the reset
    // could pass without the reset doing anything.
    Find<QLineEdit>(*window, kIdTimeOut)->setFocus();
    Click(kIdResetButton);
    EXPECT_TRUE(serial->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), serial);
    EXPECT_EQ(Find<QTableWidget>(*window, kIdSerialList)->rowCount(), 2);
    EXPECT_EQ(Find<QComboBox>(*window, kIdModelCombo)->currentIndex(), 0);
}

TEST_F(WindowFixture, EnterInTheSerialFieldRunsTheWrite) {
    Open();
    auto* serial = Find<QLineEdit>(*window, kIdSerialField);
    serial->setFocus();
    QTest::keyClicks(serial, QStringLiteral("0123456789abcdef0123456789abcdef"));
    QTest::keyClick(serial, Qt::Key_Return);
    // The outcome arrives through the event loop after the key press has returned, so the test has
    // to wait for the message before it looks at the request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000));
    EXPECT_EQ(messages[0].first, "烧写成功!");
    ASSERT_EQ(burns->Requests().size(), 1u);
    EXPECT_EQ(burns->Requests()[0].SerialText, "0123456789ABCDEF0123456789ABCDEF");
    // No row was picked from the result list, so the write goes to the address the form starts
    // with, and that same address is stored as CurrentIP.
    EXPECT_EQ(burns->Requests()[0].Address, "192.168.0.100");
    EXPECT_EQ(LoadSettingsFrom(Config().toStdString()).CurrentIP, "192.168.0.100");
}

TEST_F(WindowFixture, TheWindowTakesNoInputWhileAWriteRuns) {
    Open();
    // The hold has to be in place before the click. Without it the burn could end, and the
    // controls come back, before the checks below run.
    burns->HoldNext();
    Click(kIdWriteButton);
    EXPECT_FALSE(Find<QWidget>(*window, kIdScanButton)->isEnabled());
    Click(kIdScanButton);
    // The fake scan would have noted its addresses here, so an empty list shows that the click on
    // the disabled button started nothing.
    EXPECT_TRUE(scans->LastAddresses.empty());
    burns->Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000));
    EXPECT_TRUE(Find<QWidget>(*window, kIdScanButton)->isEnabled());
}

TEST_F(WindowFixture, AScanWithNothingToProbeLeavesAnEmptyBar) {
    Open();
    // The start, .20, lies behind the end, .10, so the range holds no address and the scan ends
    // without a probe.
    Find<IpAddressEdit>(*window, kIdStartAddress)->SetNumbers({127, 0, 90, 20});
    Find<IpAddressEdit>(*window, kIdEndAddress)->SetNumbers({127, 0, 90, 10});
    Click(kIdScanButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Controller().ScanRunning(); }, 10000));
    const auto* bar = Find<QProgressBar>(*window, kIdScanProgress);
    EXPECT_LT(bar->minimum(), bar->maximum());  // an empty range is Qt's "busy" look
    EXPECT_EQ(bar->value(), bar->minimum());
}

TEST_F(WindowFixture, ClosingDuringAScanEndsIt) {
    Open();
    // Holding the fake scan keeps it running until the close, so the close is sure to meet a scan
    // in progress.
    scans->Hold = true;
    Click(kIdScanButton);
    ASSERT_TRUE(window->Controller().ScanRunning());
    window->close();
    // There is no wait between the close and this check: close() must have ended the scan by the
    // time it returns.
    EXPECT_FALSE(window->Controller().ScanRunning());
    QTest::qWait(50);  // events the scan posted before the close find nothing to do
    // The window is destroyed first and the queue emptied after it, so a late event that still
    // used the window would show up here.
    window.reset();
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace quenlor::ui::qt

// The Qt window over the real services: a scan through the real adb client finds simulated
// boxes, a double-click picks one, Enter burns a serial into it; the batch burns a bench.
// Addresses 127.0.90.x and 127.0.150.1xx are this file's own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "burn/model_table.h"
#include "burn/recipes.h"
#include "discovery/box_hardware_id.h"
#include "ledger/ledger.h"
#include "ledger/ledger_lookup.h"
#include "qt_window_driver.h"
#include "settings/settings.h"
#include "simulated_boxes.h"
#include "test_adb_server.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/qt/quenlor_window.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::qt {
namespace {

void DoubleClickRow(QWidget& window, int row) {
    DoubleClickCell(*Find<QTableWidget>(window, kIdResultList), row, 2);
}

// config.ini for a scan of the range that lists set-top boxes only, with a short probe wait.
std::string WriteConfig(const QTemporaryDir& folder, const std::string& start,
                        const std::string& end) {
    const std::string config = folder.filePath(QStringLiteral("config.ini")).toStdString();
    QFile file(QString::fromStdString(config));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        ("[Quenlor]\nMultiIP=1\nStartIP=" + start + "\nEndIP=" + end + "\nfilter=1\nTimeOut=50\n")
            .c_str());
    return config;
}

test::BoxSpec Box(const char* address, int port, const char* equipment) {
    test::BoxSpec spec;
    spec.Address = address;
    spec.Ports = {port};
    spec.Equipment = equipment;
    spec.BuildId = "B020";
    spec.Model = equipment;
    spec.StbPort = true;
    return spec;
}

// Writes a serial list beside config.ini and loads it as an operator's typed path does.
void ImportList(QWidget& window, const QTemporaryDir& folder, const char* lines) {
    const QString path = folder.filePath(QStringLiteral("list.txt"));
    QFile list(path);
    EXPECT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(lines);
    list.close();
    auto* importPath = Find<QLineEdit>(window, kIdImportPath);
    importPath->setText(path);
    importPath->setFocus();
    QTest::keyClick(importPath, Qt::Key_Return);  // a typed path loads once confirmed
}

// Shown and active, its scan run to the end.
void ShowAndScan(QuenlorWindow& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(Find<QAbstractButton>(window, kIdScanButton), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Controller().ScanRunning(); }, 60000));
}

TEST(WindowEndToEnd, ScanPickAndWriteThroughRealAdb) {
    QTemporaryDir folder;
    const std::string config = WriteConfig(folder, "127.0.90.10", "127.0.90.13");
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    test::SimulatedBoxes boxes(
        {Box("127.0.90.11", 5555, "EC6108V9"), Box("127.0.90.12", 5888, "NoSuchBox")});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();

    std::vector<std::string> messages;
    QuenlorWindow window(MakeSystemServices(config));
    window.SetMessageHandler(
        [&](const std::string& text, MessageKind) { messages.push_back(text); });
    ShowAndScan(window);
    auto* results = Find<QTableWidget>(window, kIdResultList);
    ASSERT_EQ(results->rowCount(), 2);
    EXPECT_EQ(results->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(results->item(0, 1)->text(), QStringLiteral("127.0.90.11"));
    EXPECT_EQ(results->item(0, 2)->text(), QStringLiteral("5555"));
    EXPECT_EQ(results->item(0, 3)->text(), QStringLiteral("EC6108V9"));
    EXPECT_EQ(results->item(1, 1)->text(), QStringLiteral("127.0.90.12"));
    EXPECT_EQ(results->item(1, 2)->text(), QStringLiteral("5888"));
    // Each row shows its box's own id, read through the box's shell.
    EXPECT_EQ(results->item(0, kColumnBoxId)->text().toStdString(), boxes.CidOf(0));
    EXPECT_EQ(results->item(1, kColumnBoxId)->text().toStdString(), boxes.CidOf(1));
    EXPECT_EQ(Find<QProgressBar>(window, kIdScanProgress)->value(), 0);
    const Settings stored = LoadSettingsFrom(config);
    EXPECT_EQ(stored.StartIP, "127.0.90.10");
    EXPECT_EQ(stored.EndIP, "127.0.90.13");
    EXPECT_TRUE(messages.empty());

    auto* models = Find<QComboBox>(window, kIdModelCombo);
    auto* serial = Find<QLineEdit>(window, kIdSerialField);
    auto* boxAddress = Find<IpAddressEdit>(window, kIdBoxAddress);
    EXPECT_EQ(Find<QLabel>(window, kIdStatusScan)->text().left(7), QStringLiteral("找到 2 台，"));
    // An unrecognised box: no model selected, the message, the address is still filled.
    DoubleClickRow(window, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], kMsgModelUnknown);
    EXPECT_EQ(models->currentIndex(), -1);
    EXPECT_EQ(boxAddress->Numbers(), (AddressNumbers{127, 0, 90, 12}));

    serial->setText(QStringLiteral("LEFTOVER"));
    DoubleClickRow(window, 0);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(models->currentText(), QStringLiteral("EC6108V9"));
    EXPECT_EQ(boxAddress->Numbers(), (AddressNumbers{127, 0, 90, 11}));
    EXPECT_TRUE(serial->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), serial);

    // The imported list: both serials unused, and in the pool of the ledger beside config.ini.
    ImportList(window, folder,
               "0123456789ABCDEF0123446789ABCDEF\nFEDCBA9876543210FEDCBA9876543210\n");
    auto* serials = Find<QTableWidget>(window, kIdSerialList);
    ASSERT_EQ(serials->rowCount(), 2);
    EXPECT_EQ(serials->item(0, 2)->text(), QStringLiteral("未用"));
    serial->setFocus();

    QTest::keyClicks(serial, QStringLiteral("0123456789abcdef0123446789abcdef"));
    QTest::keyClick(serial, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }, 60000));
    EXPECT_EQ(messages[1], "烧写成功!\n已校验: 串号与 MAC 已读回一致");
    // Recorded, marked, and the next box needs only Enter.
    const auto book =
        ledger::OpenLedger(folder.filePath(QStringLiteral("quenlor-ledger.db")).toStdString());
    const auto records = book->RecordsSince("");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Outcome, "succeeded");
    EXPECT_EQ(records[0].Address, "127.0.90.11");
    EXPECT_EQ(records[0].Model, "EC6108V9");
    EXPECT_EQ(book->Counts().Burnt, 1);
    EXPECT_EQ(serials->item(0, 2)->text(), QStringLiteral("已烧写"));
    EXPECT_EQ(serial->text(), QStringLiteral("FEDCBA9876543210FEDCBA9876543210"));
    ASSERT_EQ(serials->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(serials->selectionModel()->selectedRows()[0].row(), 1);
    EXPECT_EQ(LoadSettingsFrom(config).CurrentIP, "127.0.90.11");
    EXPECT_EQ(LoadSettingsFrom(config).CurrentModel, 12);
    // The recipe reached the picked box, and only it (the scan sends getprop and the box id).
    auto burnt = [&](std::size_t index) {
        for (const std::string& line : boxes.CommandLog(index)) {
            if (line.find("getprop") == std::string::npos && line != kBoxIdShellCommand) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(burnt(0));
    EXPECT_FALSE(burnt(1));

    // The box just burnt is no target any more: a second Enter burns nothing into it.
    const std::size_t lines = boxes.CommandLog(0).size();
    QTest::keyClick(serial, Qt::Key_Return);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2], kMsgNoTarget);
    EXPECT_EQ(boxes.CommandLog(0).size(), lines);
    EXPECT_EQ(book->RecordsSince("").size(), 1u);

    // 读取 from the result list's menu: what the box now holds, and the ledger's record of it.
    results->selectRow(0);
    std::unique_ptr<QMenu> menu(window.BuildListMenu(results));
    menu->findChild<QAction*>(QStringLiteral("readBox"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 4; }, 60000));
    EXPECT_EQ(messages[3].rfind("读取 127.0.90.11 (EC6108V9)\n盒子标识: " + boxes.CidOf(0) +
                                    "\n串号: 0123456789ABCDEF0123446789ABCDEF\n"
                                    "MAC: 44:67:89:AB:CD:EF\n记录: ",
                                0),
              0u)
        << messages[3];
    EXPECT_NE(messages[3].find(" · 127.0.90.11 · 成功"), std::string::npos) << messages[3];

    // The same box picked again with the list's next serial: it holds a serial recorded as
    // burnt, so the window asks first. No leaves the box and the pool as they were; Yes burns
    // over it, and the record names what it overwrote.
    std::vector<std::string> questions;
    bool overwrite = false;
    window.SetQuestionHandler([&](const std::string& text) {
        questions.push_back(text);
        return overwrite;
    });
    DoubleClickRow(window, 0);
    const std::string next = "FEDCBA9876543210FEDCBA9876543210";
    ASSERT_EQ(serial->text().toStdString(), next);
    QTest::keyClick(serial, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !questions.empty(); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Controller().WriteRunning(); }, 60000));
    EXPECT_EQ(questions[0], "该机顶盒已有串号 0123456789ABCDEF0123446789ABCDEF (" +
                                ledger::LocalTimeText(records[0].Time) + " · " + records[0].Bench +
                                ")。改写为新串号?");
    EXPECT_EQ(book->RecordsSince("").size(), 1u);
    EXPECT_EQ(book->PoolStates({next}),
              (std::vector<std::optional<ledger::PoolState>>{ledger::PoolState::Free}));
    EXPECT_EQ(serials->item(1, 2)->text(), QStringLiteral("未用"));
    EXPECT_EQ(messages.size(), 4u);
    EXPECT_TRUE(Find<QLabel>(window, kIdStatusOutcome)->text().contains(QStringLiteral("未改写")));

    overwrite = true;
    QTest::keyClick(serial, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 5; }, 60000));
    EXPECT_EQ(messages[4], "烧写成功!\n已校验: 串号与 MAC 已读回一致");
    EXPECT_EQ(questions.size(), 2u);
    const auto after = book->RecordsSince("");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].Serial, next);
    EXPECT_EQ(after[1].PreviousSerial, "0123456789ABCDEF0123446789ABCDEF");
    EXPECT_FALSE(after[1].PreviousMac.empty());
    EXPECT_EQ(serials->item(1, 2)->text(), QStringLiteral("已烧写"));
}

// Three boxes: one burnt, one dropping the link at its second line, one not recognised. Each
// row shows its own outcome, both attempts are recorded and the dropped box's serial, whose
// first line (its MAC) went out, is held for it rather than handed to another box.
TEST(WindowEndToEnd, BatchBurnsABenchThroughRealAdb) {
    QTemporaryDir folder;
    const std::string config = WriteConfig(folder, "127.0.150.101", "127.0.150.103");
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    test::BoxSpec dropping = Box("127.0.150.102", 5555, "EC6108V9");
    dropping.DropOn = "seek=$((0x54))";  // EC6108V9: the second of its two lines
    test::SimulatedBoxes boxes(
        {Box("127.0.150.101", RecipePort(RecipeForModel(FindModel("HG680V"))), "HG680V"), dropping,
         Box("127.0.150.103", 5555, "NoSuchBox")});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();

    QuenlorWindow window(MakeSystemServices(config));
    std::vector<std::string> messages;
    window.SetMessageHandler(
        [&](const std::string& text, MessageKind) { messages.push_back(text); });
    std::vector<std::string> questions;
    window.SetQuestionHandler([&](const std::string& text) {
        questions.push_back(text);
        return true;
    });
    ShowAndScan(window);
    auto* results = Find<QTableWidget>(window, kIdResultList);
    ASSERT_EQ(results->rowCount(), 3);
    ImportList(window, folder,
               "0123456789ABCDEF0123446789ABCDE1\n0123456789ABCDEF0123446789ABCDE2\n"
               "0123456789ABCDEF0123446789ABCDE3\n");

    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("batchBurn")),
                      Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0],
              "批量烧写 2 台机顶盒（列表中全部）（另有 1 台型号未识别，将跳过），串号池剩余 3 "
              "个。开始？");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Controller().BatchRunning(); }, 120000));
    auto state = [&](int row) { return results->item(row, kResultStateColumn)->text(); };
    const auto book =
        ledger::OpenLedger(folder.filePath(QStringLiteral("quenlor-ledger.db")).toStdString());
    const auto records = book->RecordsSince("");
    ASSERT_EQ(records.size(), 2u);
    std::map<std::string, ledger::LedgerRecord> byAddress;
    for (const auto& record : records) {
        byAddress[record.Address] = record;
    }
    EXPECT_EQ(byAddress["127.0.150.101"].Outcome, ledger::kOutcomeSucceeded);
    EXPECT_EQ(byAddress["127.0.150.102"].Outcome, ledger::kOutcomeFailed);
    EXPECT_EQ(state(0),
              QStringLiteral("成功 ") + QString::fromStdString(byAddress["127.0.150.101"].Serial));
    EXPECT_TRUE(state(1).startsWith(QStringLiteral("失败："))) << state(1).toStdString();
    EXPECT_EQ(state(2), QStringLiteral("跳过：型号未识别"));
    EXPECT_EQ(book->Counts().Burnt, 1);
    EXPECT_EQ(book->Counts().Held, 1);
    EXPECT_EQ(book->Counts().Free, 1);
    EXPECT_EQ(Find<QLabel>(window, kIdStatusScan)->text(),
              QStringLiteral("成功 1 · 失败 1 · 剩余串号 1"));
    // The unrecognised box was sent nothing past the scan's lines.
    for (const std::string& line : boxes.CommandLog(2)) {
        EXPECT_TRUE(line.find("getprop") != std::string::npos || line == kBoxIdShellCommand)
            << line;
    }
}

}  // namespace
}  // namespace quenlor::ui::qt

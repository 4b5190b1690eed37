// The Qt window's batch burn through its controls: the button beside the result list and the
// list's menu entry, the state column, the counters, and a close that waits for the running
// boxes. Over a scripted adb runner and the real ledger beside config.ini.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "gate_runner.h"
#include "qt_window_fixture.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::qt {
namespace {

constexpr const char* kBatchSerial1 = "0123456789ABCDEF0123446789ABCDEF";  // a MAC a box may carry
constexpr const char* kBatchSerial2 = "FEDCBA9876543210FEDCBA9876543210";

struct Batch : WindowFixture {
    std::shared_ptr<testing::GateRunner> gate = std::make_shared<testing::GateRunner>();

    // Two boxes found, one of them unrecognised, and two serials in the pool.
    void OpenWithBoxesAndPool() {
        runner = gate;
        // Boxes without a hex-dump tool: the read-back runs, cannot tell, and says so.
        gate->Script.Answer("| od ", "/system/bin/sh: od: not found\r\n");
        gate->Script.Answer("hexdump -v", "/system/bin/sh: hexdump: not found\r\n");
        probes = std::make_shared<testing::OpenProber>();
        Open();
        window->SetQuestionHandler([](const std::string&) { return true; });
        Find<IpAddressEdit>(*window, kIdStartAddress)->SetNumbers({127, 0, 150, 51});
        Find<IpAddressEdit>(*window, kIdEndAddress)->SetNumbers({127, 0, 150, 52});
        scans->Found = {{"127.0.150.51", {true, "127.0.150.51", "5555", "EC6108V9", "B1", "M1"}},
                        {"127.0.150.52", {true, "127.0.150.52", "5555", "NoSuchBox", "B", "M"}}};
        Click(kIdScanButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Controller().ScanRunning(); }, 10000));
        Import(WriteList("list.txt", QByteArray(kBatchSerial1) + "\n" + kBatchSerial2 + "\n"));
        messages.clear();
    }
    QString State(int row) {
        const QTableWidgetItem* item =
            Find<QTableWidget>(*window, kIdResultList)->item(row, kResultStateColumn);
        return item != nullptr ? item->text() : QString();
    }
    QString Counters() { return Find<QLabel>(*window, kIdStatusScan)->text(); }
};

TEST_F(Batch, TheButtonBurnsTheListAndTheRowsAndStatusBarShowHowItWent) {
    OpenWithBoxesAndPool();
    auto* button = window->findChild<QPushButton*>(QStringLiteral("batchBurn"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("批量烧写"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Controller().BatchRunning(); }, 10000));
    EXPECT_EQ(State(0), QStringLiteral("成功 ") + QLatin1String(kBatchSerial1));
    EXPECT_EQ(State(1), QStringLiteral("跳过：型号未识别"));
    EXPECT_EQ(Counters(), QStringLiteral("成功 1 · 失败 0 · 剩余串号 1"));
    EXPECT_EQ(Find<QTableWidget>(*window, kIdSerialList)->item(0, 2)->text(),
              QStringLiteral("已烧写"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first.rfind("批量烧写结束\n成功 1 台", 0), 0u) << messages[0].first;
}

// The row a double-click selected is no choice of boxes: the menu's batch burns the bench,
// and its question says so.
TEST_F(Batch, AfterADoubleClickTheListsMenuBurnsTheWholeBench) {
    OpenWithBoxesAndPool();
    std::vector<std::string> questions;
    window->SetQuestionHandler([&](const std::string& text) {
        questions.push_back(text);
        return true;
    });
    auto* results = Find<QTableWidget>(*window, kIdResultList);
    DoubleClickRow(kIdResultList, 1);
    ASSERT_EQ(results->selectionModel()->selectedRows().size(), 1);
    std::unique_ptr<QMenu> menu(window->BuildListMenu(results));
    auto* entry = menu->findChild<QAction*>(QStringLiteral("batchBurn"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("批量烧写"));
    entry->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Controller().BatchRunning(); }, 10000));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].rfind("批量烧写 1 台机顶盒（列表中全部）（另有 1 台型号未识别", 0), 0u)
        << questions[0];
    EXPECT_EQ(State(0), QStringLiteral("成功 ") + QLatin1String(kBatchSerial1));
}

TEST_F(Batch, ClosingWaitsForTheRunningBoxThenCloses) {
    OpenWithBoxesAndPool();
    gate->Hold("adb connect");
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("batchBurn")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return State(0) == QStringLiteral("烧写中"); }, 10000));
    window->close();
    EXPECT_TRUE(window->isVisible());
    // Across the form, not only in the status bar.
    auto* notice = Find<QLabel>(*window, kIdClosingNotice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("正在等待 1 台完成，完成后自动关闭"));
    EXPECT_TRUE(Counters().startsWith(QString::fromUtf8(kMsgBatchStopping)))
        << Counters().toStdString();
    // Scan and write stay refused meanwhile.
    Click(kIdScanButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, kMsgBatchRunning);
    gate->Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    EXPECT_EQ(State(0), QStringLiteral("成功 ") + QLatin1String(kBatchSerial1));
    EXPECT_EQ(messages.size(), 1u);  // no summary box in the way of the close
}

}  // namespace
}  // namespace quenlor::ui::qt

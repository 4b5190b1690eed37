// The serial and the box the operator means, in the Qt window with typed keys: a scanner's
// burst after the list filled the field, Enter twice after a success, a write without a model,
// and 读取 from the button and the result list's menu. Fake burns and reads, the real ledger
// beside config.ini.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "ledger/ledger.h"
#include "qt_window_fixture.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::qt {
namespace {

const QString kS1Text = QStringLiteral("11111111111111111111111111111111");
const QString kS2Text = QStringLiteral("22222222222222222222222222222222");
const QString kLabel = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

struct Target : WindowFixture {
    void OpenWithBoxesAndList() {
        Open();
        Find<IpAddressEdit>(*window, kIdStartAddress)->SetNumbers({127, 0, 94, 1});
        Find<IpAddressEdit>(*window, kIdEndAddress)->SetNumbers({127, 0, 94, 3});
        scans->Found = {{"127.0.94.1", {true, "127.0.94.1", "5555", "EC6108V9", "B", "M"}},
                        {"127.0.94.2", {true, "127.0.94.2", "5555", "EC6108V9", "B", "M"}},
                        {"127.0.94.3", {true, "127.0.94.3", "5555", "unknown", "B", "M"}}};
        Click(kIdScanButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Controller().ScanRunning(); }, 10000));
        Import(WriteList("list.txt", (kS1Text + "\n" + kS2Text + "\n").toLatin1()));
        messages.clear();
    }
    QLineEdit* Serial() { return Find<QLineEdit>(*window, kIdSerialField); }
    QString TargetLine() { return Find<QLabel>(*window, kIdStatusTarget)->text(); }
    // Enter where the focus is; true once the outcome (or a refusal) is shown.
    bool Enter() {
        const std::size_t shown = messages.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return QTest::qWaitFor([&] { return messages.size() > shown; }, 10000);
    }
    std::vector<std::pair<std::string, std::string>> Burnt() {
        std::vector<std::pair<std::string, std::string>> burnt;
        for (const WriteRequest& r : burns->Requests()) {
            burnt.emplace_back(r.Address, r.SerialText);
        }
        return burnt;
    }
    std::vector<ledger::LedgerRecord> Records() {
        return ledger::OpenLedger(
                   folder.filePath(QStringLiteral("quenlor-ledger.db")).toStdString())
            ->RecordsSince("");
    }
};

TEST_F(Target, AScannedLabelBurnsAndEnterEnterBurnsOneBoxOnce) {
    OpenWithBoxesAndList();
    DoubleClickRow(kIdResultList, 0);
    DoubleClickRow(kIdSerialList, 0);
    ASSERT_TRUE(Enter());
    EXPECT_EQ(messages.back().first, "烧写成功!");
    // The list moved on to the next serial; the box just burnt is no target any more.
    EXPECT_EQ(Serial()->text(), kS2Text);
    EXPECT_TRUE(TargetLine().startsWith(QStringLiteral("目标：未选机顶盒 · EC6108V9 · 串号 2222")))
        << TargetLine().toStdString();
    ASSERT_TRUE(Enter());
    EXPECT_EQ(messages.back().first, kMsgNoTarget);

    // The next box keeps the serial from the list; the scanner's burst replaces it whole.
    DoubleClickRow(kIdResultList, 1);
    EXPECT_EQ(Serial()->text(), kS2Text);
    EXPECT_EQ(QApplication::focusWidget(), Serial());
    QTest::keyClicks(QApplication::focusWidget(), kLabel.toLower());
    EXPECT_EQ(Serial()->text(), kLabel);
    ASSERT_TRUE(Enter());
    EXPECT_EQ(messages.back().first, "烧写成功!");
    EXPECT_EQ(Burnt(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"127.0.94.1", kS1Text.toStdString()}, {"127.0.94.2", kLabel.toStdString()}}));
    EXPECT_EQ(Records().size(), 2u);
}

TEST_F(Target, NoModelIsRefusedBeforeAnythingRunsOrIsRecorded) {
    OpenWithBoxesAndList();
    DoubleClickRow(kIdResultList, 2);  // not recognised: no model chosen
    EXPECT_EQ(messages.back().first, kMsgModelUnknown);
    Serial()->setFocus();
    QTest::keyClicks(Serial(), kLabel);
    ASSERT_TRUE(Enter());
    EXPECT_EQ(messages.back(), std::make_pair(std::string(kMsgNoModel), MessageKind::Warning));
    EXPECT_TRUE(burns->Requests().empty());
    EXPECT_TRUE(Records().empty());
}

TEST_F(Target, ReadFromTheButtonAndTheResultListsMenu) {
    OpenWithBoxesAndList();
    reader->Answer = {true, kLabel.toStdString(), "45:67:89:AB:CD:EF", "", "", std::nullopt};
    auto* button = window->findChild<QPushButton*>(QStringLiteral("readBox"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("读取"));
    // It fits between the reset button and the serial list, its caption whole.
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 8);
    EXPECT_LT(button->geometry().right(), Find<QWidget>(*window, kIdSerialList)->geometry().left());
    EXPECT_LT(Find<QWidget>(*window, kIdResetButton)->geometry().right(),
              button->geometry().left());
    DoubleClickRow(kIdResultList, 1);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000));
    EXPECT_EQ(messages.back().first,
              "读取 127.0.94.2 (EC6108V9)\n盒子标识: 无\n串号: " + kLabel.toStdString() +
                  "\nMAC: 45:67:89:AB:CD:EF\n记录: 不在记录中");
    EXPECT_TRUE(Find<QLabel>(*window, kIdStatusOutcome)
                    ->text()
                    .endsWith(QStringLiteral("读取 127.0.94.2 (EC6108V9) · 盒子标识: 无 · 串号: ") +
                              kLabel +
                              QStringLiteral(" · MAC: 45:67:89:AB:CD:EF · 记录: 不在记录中")));

    auto* results = Find<QTableWidget>(*window, kIdResultList);
    results->clearSelection();
    std::unique_ptr<QMenu> none(window->BuildListMenu(results));
    EXPECT_FALSE(none->findChild<QAction*>(QStringLiteral("readBox"))->isEnabled());
    results->selectRow(0);
    std::unique_ptr<QMenu> menu(window->BuildListMenu(results));
    auto* read = menu->findChild<QAction*>(QStringLiteral("readBox"));
    ASSERT_TRUE(read->isEnabled());
    read->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }, 10000));
    EXPECT_EQ(reader->Reads(),
              (std::vector<std::pair<std::string, int>>{{"127.0.94.2", 12}, {"127.0.94.1", 12}}));
}

}  // namespace
}  // namespace quenlor::ui::qt

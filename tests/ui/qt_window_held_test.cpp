// Held serials in the Qt window over the real ledger beside config.ini: marked 待处理 in the
// serial list, released or retired from the list's menu after a question whose default is No.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "held_serial.h"
#include "ledger/ledger.h"
#include "qt_window_fixture.h"
#include "sample_serials.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::qt {
namespace {

// Serials whose digits tell which is which, and whose MACs a box may carry (the pool refuses a
// multicast MAC, such as that of 11…1).
constexpr const char* kPool1 = "44444444444444444444444444444444";
constexpr const char* kPool2 = "22222222222222222222222222222222";
constexpr const char* kPool3 = "66666666666666666666666666666666";
using States = std::vector<std::optional<ledger::PoolState>>;

struct Held : WindowFixture {
    std::unique_ptr<ledger::Ledger> Book() {
        return ledger::OpenLedger(
            folder.filePath(QStringLiteral("quenlor-ledger.db")).toStdString());
    }
    // The second and third serial went to boxes whose burns then failed: held for them.
    void HoldTwo() {
        const auto book = Book();
        book->SetParty("台架一", "张三");
        book->ImportSerials({kPool1, kPool2, kPool3});
        int host = 2;
        for (const char* serial : {kPool2, kPool3}) {
            test::HoldForBox(*book, serial,
                             {"127.0.95." + std::to_string(host++), 5555, "EC6108V9"}, "台架一");
        }
    }
    QStringList Marks() {
        QStringList marks;
        auto* list = Find<QTableWidget>(*window, kIdSerialList);
        for (int row = 0; row < list->rowCount(); ++row) {
            marks << (list->item(row, 2) != nullptr ? list->item(row, 2)->text() : QString());
        }
        return marks;
    }
    // The serial list's menu entry for the command with the row selected, as a right click
    // on it leaves the list.
    std::pair<bool, bool> Offered(int row, int command) {
        Find<QTableWidget>(*window, kIdSerialList)->selectRow(row);
        std::unique_ptr<QMenu> menu(
            window->BuildListMenu(Find<QTableWidget>(*window, kIdSerialList)));
        auto* entry = menu->findChild<QAction*>(QStringLiteral("entry%1").arg(command));
        return {entry != nullptr, entry != nullptr && entry->isEnabled()};
    }
    void Choose(int row, int command, bool yes) {
        Find<QTableWidget>(*window, kIdSerialList)->selectRow(row);
        std::unique_ptr<QMenu> menu(
            window->BuildListMenu(Find<QTableWidget>(*window, kIdSerialList)));
        auto* entry = menu->findChild<QAction*>(QStringLiteral("entry%1").arg(command));
        ASSERT_NE(entry, nullptr);
        window->SetQuestionHandler([this, yes](const std::string& text) {
            questions.push_back(text);
            return yes;
        });
        entry->trigger();
    }
    std::vector<std::string> questions;
};

TEST_F(Held, AHeldSerialIsMarkedAndReleasedOrRetiredFromTheListsMenu) {
    HoldTwo();
    Open();
    Import(WriteList("list.txt", QByteArray(kPool1) + "\n" + kPool2 + "\n" + kPool3 + "\n"));
    EXPECT_EQ(Marks(), (QStringList{QStringLiteral("未用"), QStringLiteral("待处理"),
                                    QStringLiteral("待处理")}));
    EXPECT_EQ(Offered(0, kMenuReleaseHeld), std::make_pair(true, false));
    EXPECT_EQ(Offered(1, kMenuReleaseHeld), std::make_pair(true, true));
    EXPECT_EQ(Offered(2, kMenuRetireHeld), std::make_pair(true, true));

    Choose(1, kMenuReleaseHeld, true);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0],
              std::string("释放串号 ") + kPool2 +
                  " (MAC 22:22:22:22:22:22)? 请先确认机顶盒 127.0.95.2:5555 上没有此串号和 MAC。");
    Choose(2, kMenuRetireHeld, false);
    EXPECT_EQ(Book()->PoolStates({kPool1, kPool2, kPool3}),
              (States{ledger::PoolState::Free, ledger::PoolState::Free, ledger::PoolState::Held}));
    EXPECT_EQ(Marks(), (QStringList{QStringLiteral("未用"), QStringLiteral("失败"),
                                    QStringLiteral("待处理")}));
    Choose(2, kMenuRetireHeld, true);
    EXPECT_EQ(Book()->PoolStates({kPool3}), States{ledger::PoolState::Retired});
    EXPECT_EQ(Marks()[2], QStringLiteral("失败"));
    EXPECT_TRUE(messages.empty());
}

// Enter alone on any question answers No.
TEST_F(Held, TheQuestionBoxDefaultsToNo) {
    Open();
    bool defaultNo = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            poll.stop();
            defaultNo = box->defaultButton() == box->button(QMessageBox::No);
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    poll.start(10);
    EXPECT_FALSE(window->AskYesNo("作废串号 S? 作废后不再使用。"));
    EXPECT_TRUE(defaultNo);
}

}  // namespace
}  // namespace quenlor::ui::qt

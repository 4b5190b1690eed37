// The window's file boxes and the ledger beside config.ini: a box that looks into the ledger's
// files (to pick an icon or a file type) opens and closes them, which drops SQLite's locks in
// the window's process; a quenlor-cli run next then takes the ledger for unused and removes its
// write-ahead log while the window still writes into it. Real window, real ledger, real
// quenlor-cli.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <functional>
#include <string>

#include "cli_process.h"
#include "ledger_locks.h"
#include "qt_window_driver.h"
#include "ui/qt/quenlor_window.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::qt {
namespace {

// Serials whose MACs (the last twelve digits) are plain unicast addresses.
std::string PoolSerial(int n) {
    std::string serial = "A000000000000000000002000000000" + std::to_string(n);
    return serial;
}

QByteArray Lines(int from, int to) {
    QByteArray bytes;
    for (int n = from; n <= to; ++n) {
        bytes += QByteArray::fromStdString(PoolSerial(n) + "\n");
    }
    return bytes;
}

long long FreeCount(const std::string& poolOutput) {
    const auto at = poolOutput.find("free: ");
    return at == std::string::npos ? -1 : std::stoll(poolOutput.substr(at + 6));
}

struct LedgerLocksTest : ::testing::Test {
    QTemporaryDir folder;
    std::unique_ptr<QuenlorWindow> window;

    std::string Folder() const { return folder.path().toStdString(); }
    std::string LedgerPath() const { return Folder() + "/quenlor-ledger.db"; }
    QString Write(const char* name, const QByteArray& bytes) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        Write("config.ini", "[Quenlor]\n");
        window = std::make_unique<QuenlorWindow>(
            MakeSystemServices(folder.filePath(QStringLiteral("config.ini")).toStdString()));
        window->SetMessageHandler([](const std::string&, MessageKind) {});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Three serials into the pool from the window: the ledger open in this process, in
        // write-ahead-log mode.
        auto* importPath = Find<QLineEdit>(*window, kIdImportPath);
        importPath->setText(Write("first.txt", Lines(1, 3)));
        importPath->setFocus();
        QTest::keyClick(importPath, Qt::Key_Return);
        ASSERT_TRUE(test::LedgerLockedByThisProcess(LedgerPath()));
    }

    // Opens a file box with `open`, and while it is up shows it the ledger's folder in detail
    // (icons and file types of every file), then cancels it. Whether the ledger was still locked
    // by this process while the box was up.
    bool WithFileBoxOnLedgerFolder(const std::function<void()>& open) {
        bool lockedWhileOpen = false;
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (box == nullptr || seen) {
                return;
            }
            seen = true;
            box->setViewMode(QFileDialog::Detail);
            box->setDirectory(folder.path());
            // The box's file model gathers names, sizes, icons and types on a thread of its
            // own; give it time to go through every file.
            for (int i = 0; i < 25; ++i) {
                QTest::qWait(40);
            }
            lockedWhileOpen = test::LedgerLockedByThisProcess(LedgerPath());
            box->reject();
        });
        poll.start();
        open();
        poll.stop();
        EXPECT_TRUE(seen) << "no file box came up";
        return lockedWhileOpen;
    }

    // The ledger as another program finds it: quenlor-cli in the same folder.
    long long CliFree() { return FreeCount(test::RunCli({"pool"}, Folder()).Out); }
};

TEST_F(LedgerLocksTest, TheListBoxLeavesTheLedgerLocked) {
    auto* browse =
        window->findChild<QToolButton*>(QStringLiteral("ctl%1browse").arg(kIdImportPath));
    ASSERT_NE(browse, nullptr);
    EXPECT_TRUE(WithFileBoxOnLedgerFolder([&] { browse->click(); }));
    EXPECT_TRUE(test::LedgerLockedByThisProcess(LedgerPath()));
}

TEST_F(LedgerLocksTest, TheExportBoxLeavesTheLedgerLockedAndTheCliAgreesAfterwards) {
    EXPECT_TRUE(WithFileBoxOnLedgerFolder([&] { window->AskSavePath("export.csv"); }));
    ASSERT_TRUE(test::LedgerLockedByThisProcess(LedgerPath()));

    // Another program beside the window: its serials and the window's are all there, during
    // the window's life and after it.
    const std::string more = Write("more.txt", Lines(4, 5)).toStdString();
    EXPECT_EQ(test::RunCli({"pool", "import", more}, Folder()).ExitCode, 0);
    EXPECT_EQ(CliFree(), 5);
    auto* importPath = Find<QLineEdit>(*window, kIdImportPath);
    importPath->setText(Write("last.txt", Lines(6, 6)));
    importPath->setFocus();
    QTest::keyClick(importPath, Qt::Key_Return);
    EXPECT_EQ(CliFree(), 6);
    window.reset();
    EXPECT_EQ(CliFree(), 6);
}

}  // namespace
}  // namespace quenlor::ui::qt

#pragma once
// The Qt window on the offscreen platform over fake burn and scan services and a real
// config.ini in a folder of the test's own; messages and save-file boxes are answered here.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_services.h"
#include "qt_window_driver.h"
#include "ui/qt/quenlor_window.h"

namespace quenlor::ui::qt {

using testing::FakeBurns;
using testing::FakeScans;

inline std::string ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

struct WindowFixture : ::testing::Test {
    QTemporaryDir folder;
    std::shared_ptr<FakeBurns> burns = std::make_shared<FakeBurns>();
    std::shared_ptr<FakeScans> scans = std::make_shared<FakeScans>();
    std::shared_ptr<testing::FakeReader> reader = std::make_shared<testing::FakeReader>();
    std::vector<std::pair<std::string, MessageKind>> messages;
    // The batch's adb client and probes; none: the system's.
    std::shared_ptr<CommandRunner> runner;
    std::shared_ptr<Prober> probes;
    std::unique_ptr<QuenlorWindow> window;

    QString Config() const { return folder.filePath(QStringLiteral("config.ini")); }

    void Open(bool realScan = false) {
        DialogServices services = MakeSystemServices(Config().toStdString());
        services.Burns = burns;
        services.Reader = reader;
        if (!realScan) {
            services.Scans = scans;
        }
        if (runner) {
            services.Runner = runner;
            services.Probes = probes;
        }
        window = std::make_unique<QuenlorWindow>(std::move(services));
        window->SetMessageHandler([this](const std::string& text, MessageKind kind) {
            messages.emplace_back(text, kind);
        });
        window->SetSavePathHandler([this](const std::string&) {
            return folder.filePath(QStringLiteral("export.csv")).toStdString();
        });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        window.reset();
        burns->Release();
        reader->Release();
    }
    bool Shown(int id) { return Find<QWidget>(*window, id)->isVisibleTo(window.get()); }
    void Click(int id) { QTest::mouseClick(Find<QAbstractButton>(*window, id), Qt::LeftButton); }
    void DoubleClickRow(int listId, int row) {
        DoubleClickCell(*Find<QTableWidget>(*window, listId), row, 0);
    }
    // Types a path into the import field and confirms it with Enter.
    void Import(const QString& path) {
        auto* field = Find<QLineEdit>(*window, kIdImportPath);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, path);
        QTest::keyClick(field, Qt::Key_Return);
    }
    QString WriteList(const char* name, const QByteArray& bytes) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

}  // namespace quenlor::ui::qt

// The window program started as the desktop menu starts it (--home-folder) and as a shell
// does: where config.ini ends up tells which folder it works in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/home_folder.h"

namespace {

struct StartCase {
    const char* Name;
    QStringList Arguments;
    const char* ConfigFolder;  // relative to the fake home
    const char* ElsewhereFolder;
};

TEST(WindowStart, WorkingFolderFollowsHowItWasStarted) {
    const StartCase cases[] = {
        // The shell's folder is home/shell; the menu's is home/Quenlor, made on first start.
        {"menu", {QStringLiteral("--home-folder")}, "Quenlor", "shell"},
        {"shell", {}, "shell", "Quenlor"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir home;
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("shell")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess window;
        window.setProcessEnvironment(environment);
        window.setWorkingDirectory(home.filePath(QStringLiteral("shell")));
        window.setProcessChannelMode(QProcess::ForwardedChannels);
        window.start(QStringLiteral(QUENLOR_BIN_DIR "/quenlor"), c.Arguments);
        ASSERT_TRUE(window.waitForStarted());

        // A first start stores the scan mode at once.
        const QString config = QDir(home.filePath(QString::fromLatin1(c.ConfigFolder)))
                                   .filePath(QStringLiteral("config.ini"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(config); }, 20000)) << c.Name;
        window.terminate();
        EXPECT_TRUE(window.waitForFinished(10000));
        EXPECT_FALSE(QFile::exists(
            home.filePath(QString::fromLatin1(c.ElsewhereFolder) + QStringLiteral("/config.ini"))));
        EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("config.ini"))));
    }
}

TEST(WindowStart, AHomeFolderThatCannotBeMadeIsReportedAndLeftAlone) {
    QTemporaryDir home;
    // A file where the folder should be.
    QFile blocker(home.filePath(QStringLiteral("Quenlor")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString before = QDir::currentPath();
    const QString error = quenlor::app::EnterHomeFolder(home.path());
    EXPECT_TRUE(error.contains(home.filePath(QStringLiteral("Quenlor")))) << error.toStdString();
    EXPECT_EQ(QDir::currentPath(), before);

    QTemporaryDir fresh;
    EXPECT_EQ(quenlor::app::EnterHomeFolder(fresh.path()), QString());
    EXPECT_EQ(QDir::currentPath(), QDir(fresh.filePath(QStringLiteral("Quenlor"))).canonicalPath());
    QDir::setCurrent(before);
}

}  // namespace

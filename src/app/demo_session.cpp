#include "demo_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <csignal>

namespace quenlor::app {
namespace {

struct DemoBox {
    const char* Address;
    int Port;
    const char* Equipment;
    const char* BuildId;
    const char* Model;
};

// Three models with three different write recipes and ports.
constexpr DemoBox kBoxes[] = {
    {"127.0.0.101", 5555, "EC6108V9", "EC6108V9-V100R001", "EC6108V9"},
    {"127.0.0.102", 5888, "HG680V", "HG680V-20190606", "HG680V"},
    {"127.0.0.103", 30016, "M301H_U_HN", "M301H_V1", "M301H"},
};

// A port nobody listens on at the moment, for the demo's own adb server.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

std::unique_ptr<DemoSession> DemoSession::Start(const QString& binDir, QString& error) {
    std::unique_ptr<DemoSession> session(new DemoSession);
    if (!session->folder_.isValid()) {
        error = QStringLiteral("无法创建临时文件夹");
        return nullptr;
    }
    if (::geteuid() == 0) {
        // The boxes' shells then run as an unprivileged user, who must pass this folder to
        // reach its box's folder (it still cannot list it).
        QFile::setPermissions(session->Folder(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ExeGroup |
                                                     QFile::ExeOther);
    }
    const QByteArray config =
        "[Quenlor]\r\nMultiIP=1\r\nStartIP=127.0.0.101\r\nEndIP=127.0.0.103\r\nfilter=1\r\n"
        "CurrentIP=127.0.0.101\r\nCurrentModel=12\r\n";
    const QByteArray serials =
        "0123456789ABCDEF0123456789ABCDEF\r\n"
        "\r\n"
        "fedcba9876543210fedcba9876543210\r\n"
        "00112233445566778899AABBCCDDEEFF\r\n";
    if (!WriteFile(session->ConfigPath(), config) ||
        !WriteFile(session->SerialListPath(), serials)) {
        error = QStringLiteral("无法写入临时文件夹 ") + session->Folder();
        return nullptr;
    }

    const int adbPort = FreeLoopbackPort();
    if (adbPort == 0) {
        error = QStringLiteral("找不到空闲的 adb 端口");
        return nullptr;
    }
    // Every adb the window starts from now on talks to this server, not the user's own.
    qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(adbPort));
    session->adbPortSet_ = true;

    // The boxes accept only the demo's own key, which that server (started by the window's
    // first adb) signs with besides its user's key: authorization is as real as on a bench.
    const QString key = session->folder_.filePath(QStringLiteral("adbkey"));
    QProcess keygen;
    keygen.setProcessChannelMode(QProcess::MergedChannels);
    keygen.start(QStringLiteral("adb"), {QStringLiteral("keygen"), key});
    if (!keygen.waitForFinished(30000) || keygen.exitStatus() != QProcess::NormalExit ||
        keygen.exitCode() != 0 || !QFile::exists(key + QStringLiteral(".pub"))) {
        error = QStringLiteral("无法生成 adb 密钥: ") + QString::fromLocal8Bit(keygen.readAll());
        return nullptr;
    }
    qputenv("ADB_VENDOR_KEYS", QFile::encodeName(key));
    session->vendorKeysSet_ = true;

    QStringList args;
    for (const DemoBox& box : kBoxes) {
        const QString dir = session->folder_.filePath(QString::fromLatin1(box.Address));
        QDir().mkpath(dir);
        args << QStringLiteral("--box")
             << QStringLiteral("%1:%2").arg(QLatin1String(box.Address)).arg(box.Port)
             << QStringLiteral("--dir") << dir << QStringLiteral("--equipment")
             << QString::fromLatin1(box.Equipment) << QStringLiteral("--build-id")
             << QString::fromLatin1(box.BuildId) << QStringLiteral("--model")
             << QString::fromLatin1(box.Model) << QStringLiteral("--stb-port")
             << QStringLiteral("--adb-keys") << key + QStringLiteral(".pub");
    }
    const QString program = QDir(binDir).filePath(QStringLiteral("quenlor-boxsim"));
    session->boxes_.setProcessChannelMode(QProcess::MergedChannels);
    // The boxes end with the window even when it is killed.
    session->boxes_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    session->boxes_.start(program, args);
    if (!session->boxes_.waitForStarted(5000)) {
        error = QStringLiteral("无法启动 ") + program;
        return nullptr;
    }
    // The simulator prints one line once every box listens.
    while (!session->boxes_.canReadLine()) {
        if (!session->boxes_.waitForReadyRead(10000)) {
            error = QStringLiteral("模拟机顶盒未就绪: ") +
                    QString::fromLocal8Bit(session->boxes_.readAll());
            return nullptr;
        }
    }
    return session;
}

DemoSession::~DemoSession() {
    if (boxes_.state() != QProcess::NotRunning) {
        boxes_.terminate();
        if (!boxes_.waitForFinished(3000)) {
            boxes_.kill();
            boxes_.waitForFinished(3000);
        }
    }
    if (adbPortSet_) {
        // Ends the demo's adb server; its output (also "cannot connect" when the demo never
        // started one) is of no interest.
        QProcess killServer;
        killServer.start(QStringLiteral("adb"), {QStringLiteral("kill-server")});
        killServer.waitForFinished(5000);
    }
    if (vendorKeysSet_) {
        qunsetenv("ADB_VENDOR_KEYS");
    }
}

}  // namespace quenlor::app

#pragma once
// `quenlor --demo`: three simulated boxes on 127.0.0.101..103 that accept only the demo's own
// adb key, an adb server on a port of the demo's own that holds that key, and a temporary
// working folder with a config.ini that scans them. All of it goes away with the session.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace quenlor::app {

class DemoSession {
  public:
    // binDir holds quenlor-boxsim. Null with a reason in error when the demo cannot start.
    static std::unique_ptr<DemoSession> Start(const QString& binDir, QString& error);
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    QString Folder() const { return folder_.path(); }
    QString ConfigPath() const { return folder_.filePath(QStringLiteral("config.ini")); }
    QString SerialListPath() const { return folder_.filePath(QStringLiteral("serials.txt")); }

  private:
    DemoSession() = default;

    QTemporaryDir folder_;
    QProcess boxes_;
    bool adbPortSet_ = false;
    bool vendorKeysSet_ = false;
};

}  // namespace quenlor::app

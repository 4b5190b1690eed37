#include "home_folder.h"

#include <QDir>

namespace quenlor::app {

QString EnterHomeFolder(const QString& homePath) {
    const QString folder = QDir(homePath).filePath(QStringLiteral("Quenlor"));
    if (!QDir().mkpath(folder)) {
        return QStringLiteral("无法创建工作目录 %1").arg(folder);
    }
    if (!QDir::setCurrent(folder)) {
        return QStringLiteral("无法进入工作目录 %1").arg(folder);
    }
    return {};
}

}  // namespace quenlor::app

// Build-time tool: writes the window's icon into a hicolor theme folder for the package,
// OUT/NxN/apps/quenlor.png for every size the window carries. Drawn by the same code as the
// window's own icon, so the menu and the title bar show the same picture.
#include <QDir>
#include <QImage>
#include <cstdio>

#include "ui/qt/app_icon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quenlor-write-icons OUT\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const int size : quenlor::ui::qt::kAppIconSizes) {
        const QString folder = out.filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QString path = QDir(folder).filePath(QStringLiteral("quenlor.png"));
        if (!QDir().mkpath(folder) || !quenlor::ui::qt::DrawAppIcon(size).save(path, "PNG")) {
            std::fprintf(stderr, "quenlor-write-icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

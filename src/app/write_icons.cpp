// Build-time tool: writes the window's icon into a hicolor theme folder for the package,
// OUT/NxN/apps/quenlor.png for every size the window carries and OUT/scalable/apps/quenlor.svg.
// Drawn from the same shapes as the window's own icon, so the menu and the title bar show the
// same picture.
#include <QDir>
#include <QImage>
#include <cstdio>
#include <fstream>
#include <string>

#include "ui/qt/app_icon.h"
#include "ui/qt/app_icon_shapes.h"

namespace {

using quenlor::ui::qt::IconShape;

// The shapes on a 256-unit canvas.
std::string Svg() {
    constexpr double kSide = 256;
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
        "viewBox=\"0 0 256 256\">\n";
    // Appends NAME="VALUE" for a coordinate (the shapes are fractions of the side).
    const auto attribute = [&svg](const char* name, double value) {
        char text[64];
        std::snprintf(text, sizeof text, " %s=\"%.2f\"", name, value * kSide);
        svg.append(text);
    };
    for (const IconShape& shape : quenlor::ui::qt::kAppIconShapes) {
        const auto& v = shape.V;
        switch (shape.Shape) {
            case IconShape::Kind::RoundedRect:
            case IconShape::Kind::Rect:
                svg.append("  <rect");
                attribute("x", v[0]);
                attribute("y", v[1]);
                attribute("width", v[2]);
                attribute("height", v[3]);
                attribute("rx", v[4]);
                break;
            case IconShape::Kind::Circle:
                svg.append("  <circle");
                attribute("cx", v[0]);
                attribute("cy", v[1]);
                attribute("r", v[2]);
                break;
            case IconShape::Kind::Polygon:
                svg.append("  <polygon points=\"");
                for (int i = 0; i < shape.Points; ++i) {
                    char point[64];
                    std::snprintf(point, sizeof point, "%s%.2f,%.2f", i == 0 ? "" : " ",
                                  v[2 * i] * kSide, v[2 * i + 1] * kSide);
                    svg.append(point);
                }
                svg.append("\"");
                break;
        }
        char fill[32];
        std::snprintf(fill, sizeof fill, " fill=\"#%06x\"/>\n", static_cast<unsigned>(shape.Rgb));
        svg.append(fill);
    }
    svg.append("</svg>\n");
    return svg;
}

}  // namespace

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
    const QString folder = out.filePath(QStringLiteral("scalable/apps"));
    const QString path = QDir(folder).filePath(QStringLiteral("quenlor.svg"));
    std::ofstream svg;
    if (QDir().mkpath(folder)) {
        svg.open(path.toStdString(), std::ios::binary | std::ios::trunc);
        svg << Svg();
        svg.close();
    }
    if (!svg) {
        std::fprintf(stderr, "quenlor-write-icons: cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}

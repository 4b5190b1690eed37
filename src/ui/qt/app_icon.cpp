/*
 * Renders the icon from the shared shape table at any pixel size, and bundles one rendering per
 * listed size into a QIcon. Drawing each size afresh keeps edges sharper than scaling a single
 * bitmap.
 */
#include "ui/qt/app_icon.h"

#include "ui/qt/app_icon_shapes.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace quenlor::ui::qt {

QImage DrawAppIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    // Table order is paint order: later shapes cover earlier ones, so the front panel must follow
    // the body. Coordinates are fractions of the side: at size 256 the body starts at x = 0.06 *
    // 256 = 15.36.
    for (const IconShape& shape : kAppIconShapes) {
        p.setBrush(QColor(static_cast<QRgb>(shape.Rgb)));  // alpha ignored: opaque
        const auto& v = shape.V;
        switch (shape.Shape) {
            case IconShape::Kind::RoundedRect:
                p.drawRoundedRect(QRectF(s * v[0], s * v[1], s * v[2], s * v[3]), s * v[4],
                                  s * v[4]);
                break;
            case IconShape::Kind::Rect:
                p.drawRect(QRectF(s * v[0], s * v[1], s * v[2], s * v[3]));
                break;
            case IconShape::Kind::Circle:
                p.drawEllipse(QPointF(s * v[0], s * v[1]), s * v[2], s * v[2]);
                break;
            case IconShape::Kind::Polygon: {
                QPolygonF polygon;
                // V holds twelve numbers, so Points may be at most 6.
                for (int i = 0; i < shape.Points; ++i) {
                    polygon << QPointF(s * v[2 * i], s * v[2 * i + 1]);
                }
                p.drawPolygon(polygon);
                break;
            }
        }
    }
    // Painting ends before the image is handed back, so no painter is still active on it.
    p.end();
    return image;
}

QIcon MakeAppIcon() {
    QIcon icon;
    for (const int size : kAppIconSizes) {
        icon.addPixmap(QPixmap::fromImage(DrawAppIcon(size)));
    }
    return icon;
}

}  // namespace quenlor::ui::qt

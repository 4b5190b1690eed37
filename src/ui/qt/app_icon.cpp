#include "ui/qt/app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace quenlor::ui::qt {

QImage DrawAppIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The box: a dark body with a lighter front panel.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x3a, 0x5f));
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.30, s * 0.88, s * 0.44), s * 0.08, s * 0.08);
    p.setBrush(QColor(0x3d, 0x6e, 0xa8));
    p.drawRoundedRect(QRectF(s * 0.12, s * 0.38, s * 0.76, s * 0.12), s * 0.04, s * 0.04);
    // The status light and the serial being burnt in: a green dot and an amber bolt.
    p.setBrush(QColor(0x4c, 0xd9, 0x64));
    p.drawEllipse(QPointF(s * 0.78, s * 0.62), s * 0.06, s * 0.06);
    p.setBrush(QColor(0xff, 0xb3, 0x00));
    const QPointF bolt[] = {{s * 0.52, s * 0.04}, {s * 0.34, s * 0.30}, {s * 0.48, s * 0.30},
                            {s * 0.40, s * 0.52}, {s * 0.64, s * 0.22}, {s * 0.50, s * 0.22}};
    p.drawPolygon(bolt, 6);
    // Feet.
    p.setBrush(QColor(0x1f, 0x3a, 0x5f));
    p.drawRect(QRectF(s * 0.16, s * 0.74, s * 0.12, s * 0.06));
    p.drawRect(QRectF(s * 0.72, s * 0.74, s * 0.12, s * 0.06));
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

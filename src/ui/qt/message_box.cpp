#include "ui/qt/message_box.h"

#include <QGridLayout>
#include <QSpacerItem>

namespace quenlor::ui::qt {

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& title,
                                            const QString& text, MessageKind kind) {
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == MessageKind::Warning) {
        icon = QMessageBox::Warning;
    } else if (kind == MessageKind::Stop) {
        icon = QMessageBox::Critical;
    }
    auto box = std::make_unique<QMessageBox>(icon, title, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    // A short message makes a narrow box, and the window manager then cuts the title. The
    // box sizes itself from its layout, so a spacer as wide as the title (with room for the
    // icon and the frame's buttons) keeps it readable.
    const int titleWidth = box->fontMetrics().horizontalAdvance(title) + 120;
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

}  // namespace quenlor::ui::qt

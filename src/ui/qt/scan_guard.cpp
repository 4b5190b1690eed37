#include "ui/qt/scan_guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "ui/qt/serial_edit.h"

namespace quenlor::ui::qt {

ScanGuard::ScanGuard(QWidget* box, SerialEdit* field) : box_(box), field_(field) {
    // The keys go to whichever of the box's buttons has the focus: only the application sees
    // them all before the buttons do.
    qApp->installEventFilter(this);
}

ScanGuard::~ScanGuard() {
    qApp->removeEventFilter(this);
}

bool ScanGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != box_) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (plain && !text.isEmpty() && text.at(0).isPrint()) {
        field_->TypeText(text);
        lastTyped_.start();
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && lastTyped_.isValid() && lastTyped_.elapsed() <= kScannerGapMs) {
        lastTyped_.invalidate();  // the burst is over; the next Return is the operator's
        return true;
    }
    return false;
}

}  // namespace quenlor::ui::qt

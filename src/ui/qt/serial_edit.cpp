#include "ui/qt/serial_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace quenlor::ui::qt {

SerialEdit::SerialEdit(QWidget* parent) : QLineEdit(parent) {}

void SerialEdit::SetProgramText(const QString& text) {
    setText(text.toUpper());
}

void SerialEdit::InsertTyped(const QString& text) {
    const qsizetype room = limit_ - (this->text().size() - selectedText().size());
    if (room <= 0 || text.isEmpty()) {
        QApplication::beep();
        return;
    }
    insert(text.left(room).toUpper());
}

void SerialEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        InsertTyped(
            QApplication::clipboard()->text().remove(QLatin1Char('\n')).remove(QLatin1Char('\r')));
        return;
    }
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                           (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (printable) {
        InsertTyped(typed);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SerialEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QStringLiteral("edit-paste")) {
            // The standard paste would bypass the typing limit.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this] {
                InsertTyped(QApplication::clipboard()
                                ->text()
                                .remove(QLatin1Char('\n'))
                                .remove(QLatin1Char('\r')));
            });
        }
    }
    menu->exec(event->globalPos());
    delete menu;
}

}  // namespace quenlor::ui::qt

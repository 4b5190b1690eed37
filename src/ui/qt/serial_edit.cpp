#include "ui/qt/serial_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "ui/serial_input.h"

namespace quenlor::ui::qt {

SerialEdit::SerialEdit(QWidget* parent) : QLineEdit(parent) {
    // Dropped text would bypass the checks below.
    setAcceptDrops(false);
}

void SerialEdit::SetProgramText(const QString& text) {
    setText(text.toUpper());
}

void SerialEdit::InsertTyped(const QString& text, bool pasted) {
    const auto accepted = AcceptSerialInput(text.toStdString(), pasted);
    const qsizetype room = limit_ - (this->text().size() - selectedText().size());
    if (!accepted || room <= 0) {
        QApplication::beep();
        return;
    }
    insert(QString::fromStdString(*accepted).left(room));
}

void SerialEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        InsertTyped(QApplication::clipboard()->text(), true);
        return;
    }
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                           (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (printable) {
        InsertTyped(typed, false);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SerialEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QStringLiteral("edit-paste")) {
            // The standard paste would bypass the checks and the typing limit.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this,
                    [this] { InsertTyped(QApplication::clipboard()->text(), true); });
        }
    }
    menu->exec(event->globalPos());
    delete menu;
}

}  // namespace quenlor::ui::qt

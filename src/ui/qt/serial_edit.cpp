/*
 * Checks text on its way into the serial field and tells the dialog's handlers whose text the
 * field holds. Printable keys, pastes and text passed on from elsewhere all go through
 * InsertTyped, while other keys keep QLineEdit's own behaviour. Without handlers the field still
 * filters input.
 */
#include "ui/qt/serial_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "ui/dialog_handlers.h"
#include "ui/serial_input.h"

namespace quenlor::ui::qt {

SerialEdit::SerialEdit(QWidget* parent) : QLineEdit(parent) {
    // Dropped text would bypass the checks below.
    setAcceptDrops(false);
    // Any edit of the operator's own (a deletion, an undo) makes the text the operator's.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (handlers_ != nullptr) {
            handlers_->OnSerialEdited();
        }
    });
}

void SerialEdit::SetProgramText(const QString& text) {
    setText(text.toUpper());
    // setText does not emit textEdited, so the handlers learn of a program fill only here.
    if (handlers_ != nullptr) {
        handlers_->OnSerialFieldSet(text.toStdString());
    }
}

void SerialEdit::InsertTyped(const QString& text, bool pasted) {
    const auto accepted = AcceptSerialInput(text.toStdString(), pasted);
    if (!accepted) {
        QApplication::beep();
        return;
    }
    // Asked only after the input is accepted, so a refused key or paste leaves the program's fill
    // untouched.
    if (handlers_ != nullptr && handlers_->OnSerialTyping()) {
        selectAll();  // the insert replaces the selection
    }
    insert(QString::fromStdString(*accepted));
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
    // Backspace arrives here because its text is a control character, and Ctrl+A because of its
    // modifier.
    QLineEdit::keyPressEvent(event);
}

void SerialEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        // The object name, unlike the visible label, does not change with the language.
        if (action->objectName() == QStringLiteral("edit-paste")) {
            // The standard paste would bypass the checks and the typing limit.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this,
                    [this] { InsertTyped(QApplication::clipboard()->text(), true); });
        }
    }
    menu->exec(event->globalPos());
    // The caller owns the standard menu; exec has returned, so the chosen action has already run.
    delete menu;
}

}  // namespace quenlor::ui::qt

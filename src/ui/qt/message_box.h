#pragma once
// The window's message box: plain text, the icon of the message's kind, and wide enough that
// its title is read whole.
#include <QMessageBox>
#include <memory>

#include "ui/dialog_view.h"

namespace quenlor::ui::qt {

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& title,
                                            const QString& text, MessageKind kind);

}  // namespace quenlor::ui::qt

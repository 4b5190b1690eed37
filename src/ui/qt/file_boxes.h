#pragma once
// The window's file boxes. Qt's own box, never the desktop's: the desktop's runs inside this
// process and reads the first bytes of every file it lists to tell its type, and opening and
// closing the ledger's files there drops SQLite's locks on them (see ledger/ledger_files.h).
// These boxes tell a file's type and icon by its name alone and do not list `hidden` files at
// all (the ledger's own and its spool).
#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace quenlor::ui::qt {

// The file chosen, or empty when the operator cancelled.
QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& start,
                         const QString& filters, const std::vector<std::string>& hidden);
QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& start,
                         const QString& filters, const std::vector<std::string>& hidden);

}  // namespace quenlor::ui::qt

#pragma once
// Qt's own Chinese texts for the standard dialogs and buttons (file box, "OK", "Cancel"),
// from Debian's qt6-translations-l10n: the window is Chinese throughout.
#include <QCoreApplication>

namespace quenlor::ui::qt {

// Installs Qt's zh_CN catalogue into the application; false when it is not installed, in
// which case the standard dialogs stay in English.
bool InstallChineseTranslations(QCoreApplication& app);

}  // namespace quenlor::ui::qt

#include "ui/qt/chinese_translations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quenlor::ui::qt {

bool InstallChineseTranslations(QCoreApplication& app) {
    // Always Chinese, whatever the system's language: the window's own texts are.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace quenlor::ui::qt

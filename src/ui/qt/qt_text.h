#pragma once
// The controller's texts are UTF-8 std::string; Qt's are QString.
#include <QString>

#include <string>

namespace quenlor::ui::qt {

inline QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string S(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace quenlor::ui::qt

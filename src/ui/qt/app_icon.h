#pragma once
// The window's icon, drawn in code: a set-top box with its status light.
#include <QIcon>

namespace quenlor::ui::qt {

QIcon MakeAppIcon();

}  // namespace quenlor::ui::qt

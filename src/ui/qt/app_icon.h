#pragma once
// The window's icon, drawn in code: a set-top box with its status light.
#include <QIcon>
#include <QImage>
#include <array>

namespace quenlor::ui::qt {

// The sizes the window carries and the package installs into the hicolor theme.
inline constexpr std::array<int, 7> kAppIconSizes = {16, 24, 32, 48, 64, 128, 256};

// Needs no QGuiApplication, so the build can render the package's PNGs with it.
QImage DrawAppIcon(int size);
QIcon MakeAppIcon();

}  // namespace quenlor::ui::qt

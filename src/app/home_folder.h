#pragma once
// `quenlor --home-folder`, as the desktop menu starts it: the window works in ~/Quenlor, so
// config.ini and the records gather there instead of in the home folder's root. Started from
// a shell without the option, the window keeps the shell's working folder.
#include <QString>

namespace quenlor::app {

inline constexpr const char* kHomeFolderOption = "--home-folder";

// Makes homePath/Quenlor (created when missing) the working folder. Empty on success, else
// the reason, with the folder's path.
QString EnterHomeFolder(const QString& homePath);

}  // namespace quenlor::app

#include "burn/write_command.h"

namespace quenlor {

// Both lines go to the box the burn left connected: the log-out screen, then up and twice
// centre to pick and confirm its restart entry. Their output tells nothing reliable, so it
// is not read.
void RestartBox(CommandRunner& runner) {
    runner.Run("adb shell am start -n com.huawei.stb.tm/.ui.activity.LogoutActivity");
    runner.Run("adb shell input keyevent 19 && input keyevent 23 && input keyevent 23");
}

}  // namespace quenlor

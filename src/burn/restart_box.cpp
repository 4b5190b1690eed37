#include "burn/model_table.h"
#include "burn/recipes.h"
#include "burn/write_command.h"

namespace quenlor {

// Both lines go to the box the burn worked on: the log-out screen, then up and twice centre
// to pick and confirm its restart entry. Their output tells nothing reliable, so it is not
// read.
void RestartBox(CommandRunner& runner, const std::string& endpoint) {
    const SendLine send = BoxLineSender(runner, endpoint);
    send("adb shell am start -n com.huawei.stb.tm/.ui.activity.LogoutActivity");
    send("adb shell input keyevent 19 && input keyevent 23 && input keyevent 23");
}

std::string BurnEndpoint(const WriteRequest& request) {
    return request.Address + ":" + std::to_string(RecipePort(RecipeForModel(request.ModelIndex)));
}

}  // namespace quenlor

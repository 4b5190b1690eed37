#pragma once
// The eleven write recipes: for each RecipeId the ADB port to connect on and the command
// lines to send, in order, once the serial's derived texts are filled in.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor {

inline constexpr int kRecipeCount = 11;  // RecipeIds 0 to 10

struct RecipePlan {
    int Port = 0;
    std::vector<std::string> Lines;  // the adb command lines after the connection, in order
    // Recipe 9 only: the burn counts as failed when the last line's output holds this text.
    std::string_view RefusalMark;
    // The index of the first line that carries the serial or its MAC: everything before it
    // (opening a key store, naming a key) leaves no trace of the serial on the box.
    std::size_t FirstCarrying = 0;
};

// The port and command lines of recipe `recipeId` for this box and serial; nullopt for an id
// that names no recipe (99, negative, above 10). The serial is used exactly as given.
std::optional<RecipePlan> PlanRecipe(int recipeId, std::string_view address,
                                     std::string_view serial);

// The ADB port of a recipe, or 0 for an id that names no recipe.
int RecipePort(int recipeId);

}  // namespace quenlor

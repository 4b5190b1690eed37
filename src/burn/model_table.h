#pragma once
// The box models in their fixed order (the position is the ModelIndex) and the write
// recipe each one uses.
#include <array>
#include <string_view>

namespace quenlor {

inline constexpr int kNoRecipe = 99;  // no model selected, or a model outside the table
inline constexpr int kModelCount = 18;

struct ModelEntry {
    std::string_view Name;
    int RecipeId;
};

inline constexpr std::array<ModelEntry, kModelCount> ModelTable{{
    {"CM101s", 0},
    {"CM101s-2_HN", 7},
    {"CM201-2_ZN", 0},
    {"CM201-2_CH", 5},
    {"M301H_ZN0_HA47", 0},
    {"M301H_U_HN", 8},
    {"MG100-U_HN", 3},
    {"M101_UM_HN", 3},
    {"UNT400B", 3},
    {"UNT400C", 3},
    {"E900V21E", 6},
    {"MGV2000-U_HN", 2},
    {"EC6108V9", 4},
    {"HG680V", 7},
    {"MG100-U-M1_HN", 9},
    {"EC6109M", 4},
    {"CM201-1_CW", 6},
    {"ZTE-B860A", 10},
}};

// The model's name; an empty text for any index outside the table.
constexpr std::string_view ModelNameOf(int modelIndex) {
    if (modelIndex < 0 || modelIndex >= kModelCount) {
        return {};
    }
    return ModelTable[static_cast<std::size_t>(modelIndex)].Name;
}

// Any index outside the table, -1 (nothing selected) included, maps to kNoRecipe.
constexpr int RecipeForModel(int modelIndex) {
    if (modelIndex < 0 || modelIndex >= kModelCount) {
        return kNoRecipe;
    }
    return ModelTable[static_cast<std::size_t>(modelIndex)].RecipeId;
}

// The index of the model with this exact name, or -1.
constexpr int FindModel(std::string_view name) {
    for (int i = 0; i < kModelCount; ++i) {
        if (ModelTable[static_cast<std::size_t>(i)].Name == name) {
            return i;
        }
    }
    return -1;
}

}  // namespace quenlor

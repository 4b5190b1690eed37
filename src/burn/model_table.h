#pragma once
// The box models in their fixed order (the position is the ModelIndex) and the write
// recipe each one uses.
#include <array>
#include <string_view>

#include "burn/recipe_ids.h"

namespace quenlor {

inline constexpr int kNoRecipe = 99;  // no model selected, or a model outside the table
inline constexpr int kModelCount = 18;

struct ModelEntry {
    std::string_view Name;
    int RecipeId;
};

inline constexpr std::array<ModelEntry, kModelCount> ModelTable{{
    {"CM101s", recipe::SwdevinfoThenRemoveSettings},
    {"CM101s-2_HN", recipe::P4AndP11OnPort5888},
    {"CM201-2_ZN", recipe::SwdevinfoThenRemoveSettings},
    {"CM201-2_CH", recipe::WriteDeviceInfo},
    {"M301H_ZN0_HA47", recipe::SwdevinfoThenRemoveSettings},
    {"M301H_U_HN", recipe::TaggedSerialIntoP14OnPort30016},
    {"MG100-U_HN", recipe::TaggedSerialIntoP14},
    {"M101_UM_HN", recipe::TaggedSerialIntoP14},
    {"UNT400B", recipe::TaggedSerialIntoP14},
    {"UNT400C", recipe::TaggedSerialIntoP14},
    {"E900V21E", recipe::Skset},
    {"MGV2000-U_HN", recipe::Unifykeys},
    {"EC6108V9", recipe::P4MacBytesAndSerial},
    {"HG680V", recipe::P4AndP11OnPort5888},
    {"MG100-U-M1_HN", recipe::UnifykeysWithRightsCheck},
    {"EC6109M", recipe::P4MacBytesAndSerial},
    {"CM201-1_CW", recipe::Skset},
    {"ZTE-B860A", recipe::AmlKeysHex},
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

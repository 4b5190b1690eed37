#include "burn/model_recognition.h"

#include <gtest/gtest.h>

#include <string>

#include "burn/model_table.h"

namespace quenlor::ui {
namespace {

TEST(RecognizeModel, FirstMatchingRuleWins) {
    const struct {
        std::string Equipment;
        std::string BuildId;
        std::string Model;
        int Index;
    } cases[] = {
        {"CM101s-2_HN", "", "", 1},  // before the shorter CM101s
        {"CM101s", "", "", 0},
        {"ZTE-B860AV1.1", "", "", 17},  // holds "86" as well
        {"B860A", "KOT49H", "MG100-U-M1_HN", 17},
        {"XY86Z", "", "", 0},  // "86" anywhere
        {"EC6108V9", "", "", 12},
        {"box", "x", "MG100-U-M1_HN86", 14},
        {"CM201-2", "CM201-2.0", "", 2},
        {"CM201-2", "KOT49H", "", 3},
        {"CM201-2", "CM201-2 KOT49H", "", 2},
        {"CM201-2", "other", "", 99},
        {"CM201-2", "M301H_ZN0_HA47", "", 4},
        {"UNT400B", "M301H_ZN0_HA47", "", 4},  // build ID before the later equipment rules
        {"", "M301H_ZN0_HA47", "", 4},
        {"xM301H_U_HNx", "", "", 5},
        {"MG100-U5_HN", "", "MG100-U-M1_HN", 14},
        {"MG100-U5_HN", "", "", 6},
        {"MG100-U7_HN", "", "", 6},
        {"MG100-U6_HN", "", "", 99},
        {"M101_UM", "", "", 7},
        {"UNT400B", "", "", 8},
        {"UNT400C", "", "", 9},
        {"E900V21E", "", "", 10},
        {"MGV2000-U_HN", "", "", 11},
        {"HG680V", "", "", 13},
        {"EC6109M", "", "", 15},
        {"CM201-1_CW", "", "", 16},
        {"cm101s", "", "", 99},  // case-sensitive
        {"m101", "", "", 99},
        {"", "CM101s", "B860A", 99},  // equipment rules look at the equipment only
        {"", "", "", 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Equipment + " | " + c.BuildId + " | " + c.Model);
        EXPECT_EQ(RecognizeModel(c.Equipment, c.BuildId, c.Model), c.Index);
    }
}

TEST(RecognizeModel, EveryModelsOwnTextsAreRecognisedAsIt) {
    for (int index = 0; index < kModelCount; ++index) {
        const ReportedTexts texts = TextsOfModel(index);
        EXPECT_EQ(RecognizeModel(texts.Equipment, texts.BuildId, texts.Model), index) << index;
    }
    const ReportedTexts none = TextsOfModel(-1);
    EXPECT_EQ(RecognizeModel(none.Equipment, none.BuildId, none.Model), kModelNotRecognised);
}

}  // namespace
}  // namespace quenlor::ui

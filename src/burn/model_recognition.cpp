#include "burn/model_recognition.h"

#include <array>

#include "burn/model_table.h"

namespace quenlor {

namespace {

enum class Field { Equipment, BuildId, Model };

struct Test {
    Field Where;
    std::string_view Text;  // empty: no test
};

enum class Join { One, Either, Both };

struct Rule {
    Join How;
    Test First;
    Test Second;
    int ModelIndex;
};

constexpr Rule Single(Field where, std::string_view text, std::string_view model) {
    return {Join::One, {where, text}, {where, {}}, FindModel(model)};
}

constexpr Rule Either(Field where, std::string_view a, std::string_view b, std::string_view model) {
    return {Join::Either, {where, a}, {where, b}, FindModel(model)};
}

constexpr Rule Both(Test a, Test b, std::string_view model) {
    return {Join::Both, a, b, FindModel(model)};
}

using enum Field;

// Order matters: the narrower names come first (CM101s-2 before CM101s, B860A before "86",
// which rule 3 tests as bare digits anywhere in the equipment name).
constexpr std::array kRules{
    Single(Equipment, "CM101s-2", "CM101s-2_HN"),
    Single(Equipment, "B860A", "ZTE-B860A"),
    Either(Equipment, "CM101s", "86", "CM101s"),
    Both({Equipment, "CM201-2"}, {BuildId, "CM201-2"}, "CM201-2_ZN"),
    Both({Equipment, "CM201-2"}, {BuildId, "KOT49H"}, "CM201-2_CH"),
    Single(BuildId, "M301H_ZN0_HA47", "M301H_ZN0_HA47"),
    Single(Equipment, "M301H_U_HN", "M301H_U_HN"),
    Single(Model, "MG100-U-M1_HN", "MG100-U-M1_HN"),
    Either(Equipment, "MG100-U5_HN", "MG100-U7_HN", "MG100-U_HN"),
    Single(Equipment, "M101", "M101_UM_HN"),
    Single(Equipment, "UNT400B", "UNT400B"),
    Single(Equipment, "UNT400C", "UNT400C"),
    Single(Equipment, "E900V21E", "E900V21E"),
    Single(Equipment, "MGV2000-U_HN", "MGV2000-U_HN"),
    Single(Equipment, "EC6108V9", "EC6108V9"),
    Single(Equipment, "HG680V", "HG680V"),
    Single(Equipment, "EC6109M", "EC6109M"),
    Single(Equipment, "CM201-1_CW", "CM201-1_CW"),
};

constexpr bool EveryRuleNamesAModel() {
    for (const Rule& rule : kRules) {
        if (rule.ModelIndex < 0) {
            return false;
        }
    }
    return true;
}
static_assert(EveryRuleNamesAModel(), "a recognition rule names a model missing from ModelTable");

struct Reported {
    std::string_view Equipment;
    std::string_view BuildId;
    std::string_view Model;

    bool Passes(const Test& test) const {
        const std::string_view field = test.Where == Field::Equipment ? Equipment
                                       : test.Where == Field::BuildId ? BuildId
                                                                      : Model;
        return field.find(test.Text) != std::string_view::npos;
    }
};

bool Matches(const Rule& rule, const Reported& box) {
    switch (rule.How) {
        case Join::One:
            return box.Passes(rule.First);
        case Join::Either:
            return box.Passes(rule.First) || box.Passes(rule.Second);
        case Join::Both:
            return box.Passes(rule.First) && box.Passes(rule.Second);
    }
    return false;
}

}  // namespace

int RecognizeModel(std::string_view equipment, std::string_view buildId, std::string_view model) {
    const Reported box{equipment, buildId, model};
    for (const Rule& rule : kRules) {
        if (Matches(rule, box)) {
            return rule.ModelIndex;
        }
    }
    return kModelNotRecognised;
}

ReportedTexts TextsOfModel(int modelIndex) {
    // Where the model's name alone is not what its rule tests, the texts such boxes report.
    static constexpr std::array<ReportedTexts, kModelCount> kTexts{{
        {"CM101s", "", ""},
        {"CM101s-2_HN", "", ""},
        {"CM201-2_ZN", "CM201-2", ""},
        {"CM201-2_CH", "KOT49H", ""},
        {"M301H", "M301H_ZN0_HA47", ""},
        {"M301H_U_HN", "", ""},
        {"MG100-U5_HN", "", ""},
        {"M101_UM_HN", "", ""},
        {"UNT400B", "", ""},
        {"UNT400C", "", ""},
        {"E900V21E", "", ""},
        {"MGV2000-U_HN", "", ""},
        {"EC6108V9", "", ""},
        {"HG680V", "", ""},
        {"MG100", "", "MG100-U-M1_HN"},
        {"EC6109M", "", ""},
        {"CM201-1_CW", "", ""},
        {"ZTE-B860A", "", ""},
    }};
    if (modelIndex < 0 || modelIndex >= kModelCount) {
        return {};
    }
    return kTexts[static_cast<std::size_t>(modelIndex)];
}

}  // namespace quenlor

#pragma once
// Which model a scanned box is, from the three texts it reported.
#include <string_view>

namespace quenlor {

inline constexpr int kModelNotRecognised = 99;  // outside ModelTable, never used as an index

// The ModelIndex of the first rule that matches (case-sensitive substring tests, in a fixed
// order), or kModelNotRecognised. Pure.
int RecognizeModel(std::string_view equipment, std::string_view buildId, std::string_view model);

// The three texts a box of model `modelIndex` reports, as RecognizeModel takes them for that
// model: what a dry run answers for the box the operator chose. Empty for an index outside
// ModelTable.
struct ReportedTexts {
    std::string_view Equipment;
    std::string_view BuildId;
    std::string_view Model;
};
ReportedTexts TextsOfModel(int modelIndex);

}  // namespace quenlor

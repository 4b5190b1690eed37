#pragma once
// Which model a scanned box is, from the three texts it reported.
#include <string_view>

namespace quenlor {

inline constexpr int kModelNotRecognised = 99;  // outside ModelTable, never used as an index

// The ModelIndex of the first rule that matches (case-sensitive substring tests, in a fixed
// order), or kModelNotRecognised. Pure.
int RecognizeModel(std::string_view equipment, std::string_view buildId, std::string_view model);

}  // namespace quenlor

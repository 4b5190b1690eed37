#pragma once
// UTF-8 inside, UTF-16 at the window boundary. Malformed UTF-8 turns into U+FFFD, so a box's
// or a file's stray bytes still show as something instead of cutting the text.
#include <string>
#include <string_view>

namespace quenlor::ui::win32 {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace quenlor::ui::win32

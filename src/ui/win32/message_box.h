#pragma once
// The system's message box with a title that is never cut: the box takes its width from the
// text and the buttons only, so a short message ("烧写成功!") cut the window's title to
// "Quen…". A CBT hook widens such a box, as it is shown, to the width its caption needs.
#include <windows.h>

#include <string>

namespace quenlor::ui::win32 {

// MessageBoxW with the same arguments and answer.
int TitledMessageBox(HWND owner, const std::wstring& text, const std::wstring& title, UINT type);

// The width of `title` in the system's caption font, in pixels.
int CaptionTextWidth(const std::wstring& title);

}  // namespace quenlor::ui::win32

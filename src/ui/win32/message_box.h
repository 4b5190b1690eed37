#pragma once
// The system's message box with a title that is never cut: the box takes its width from the
// text and the buttons only, so a short message ("烧写成功!") cut the window's title to
// "Quen…". A CBT hook widens such a box, as it is shown, to the width its caption needs.
// While the box is open a barcode scanner's burst is not meant for it: the scanner types its
// label and Return faster than any hand. Given a serial field, the box sends the characters
// typed into it there, where the label belongs, and a Return within kScannerGapMs of the last
// of them closes nothing; a Return pressed by hand after a pause still answers the box.
#include <windows.h>

#include <string>

namespace quenlor::ui::win32 {

// Longest gap between two keys of one scanner burst. Hands leave far more between the last
// key and the Return that answers a box.
inline constexpr unsigned kScannerGapMs = 100;

// MessageBoxW with the same arguments and answer; typed characters go to `serialField` when
// there is one.
int TitledMessageBox(HWND owner, const std::wstring& text, const std::wstring& title, UINT type,
                     HWND serialField = nullptr);

// The width of `title` in the system's caption font, in pixels.
int CaptionTextWidth(const std::wstring& title);

}  // namespace quenlor::ui::win32

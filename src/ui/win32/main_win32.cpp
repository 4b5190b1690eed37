// quenlor.exe: the native window over the shared dialog logic. Settings live in config.ini
// in the working folder.
#include <windows.h>

#include <commctrl.h>

#include "ui/dialog_services.h"
#include "ui/win32/quenlor_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    // The classic set, plus the IP address control that template 102 holds.
    controls.dwICC = ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES;
    InitCommonControlsEx(&controls);

    quenlor::ui::win32::QuenlorWindow window(quenlor::ui::MakeSystemServices("config.ini"));
    if (!window.Create(instance, true)) {
        return 1;  // no window, no message: the dialog could not be made
    }
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!window.PreTranslate(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return 0;
}

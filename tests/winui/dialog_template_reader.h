#pragma once
// Reads an extended dialog template (DLGTEMPLATEEX) from a module's resources, so a test
// sees the template exactly as written: the styles before any control adjusts its own.
#include <windows.h>

#include <string>
#include <vector>

namespace quenlor::wintest {

struct TemplateItem {
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    int Id = 0;
    std::wstring Class;  // predefined classes by name: "Button", "Edit", "Static", "ComboBox"
    std::wstring Text;
};

struct DialogTemplate {
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int Width = 0, Height = 0;
    std::wstring Caption;
    int PointSize = 0;
    std::wstring Font;
    std::vector<TemplateItem> Items;
};

// False when the resource is missing or not an extended template.
bool ReadDialogTemplate(HMODULE module, int resourceId, DialogTemplate& out);

}  // namespace quenlor::wintest

#pragma once
// Dialog template 102, the main window's form, as data: every control in the template's order
// (which is the Win32 tab order) with its kind, text, place in dialog units and the style facts
// the window relies on. quenlor.rc is the Windows window's copy of it, checked against this
// table by tests/winui/dialog_template_test.cpp; the Qt window lays its form out from it.
#include <array>

#include "ui/dialog_view.h"

namespace quenlor::ui {

// The template's own size in dialog units.
constexpr int kTemplateWidth = 402;
constexpr int kTemplateHeight = 364;

// Statics and group boxes carry no id (IDC_STATIC).
constexpr int kNoControlId = -1;

enum class ControlKind {
    Radio,
    Check,
    Edit,
    Address,  // four number fields of an IPv4 address
    List,     // rows and columns
    Combo,    // a drop-down list to choose from, nothing typed
    Progress,
    Push,
    Static,  // a label
    Group,   // a frame with a title around a group of controls
};

// Style facts of a control that its behaviour depends on.
enum ControlFlag : unsigned {
    kNoFlags = 0,
    kStartsGroup = 1U << 0,    // the first control of a group the arrow keys move within
    kTabStop = 1U << 1,        // Tab stops at it
    kDefaultButton = 1U << 2,  // Enter presses it
    kDigitsOnly = 1U << 3,     // an edit that takes digits only
    kUpperCase = 1U << 4,      // an edit that shows letters in upper case
    kSorted = 1U << 5,         // a combo box that keeps its items in alphabetical order
};

struct TemplateControl {
    int Id = kNoControlId;
    ControlKind Kind = ControlKind::Static;
    const char* Text = "";  // UTF-8
    int X = 0, Y = 0, Width = 0, Height = 0;
    unsigned Flags = kNoFlags;
};

// A combo box's height is that of its list when open.
inline constexpr std::array<TemplateControl, 35> kTemplate102 = {{
    {kIdSingleIp, ControlKind::Radio, "单 IP", 70, 13, 31, 10, kStartsGroup | kTabStop},
    {kIdMultiIp, ControlKind::Radio, "多 IP", 102, 12, 31, 10, kTabStop},
    {kIdSwitchMode, ControlKind::Radio, "交换机", 132, 12, 37, 10},
    {kIdStartAddress, ControlKind::Address, "", 71, 29, 100, 15, kTabStop},
    {kIdEndAddress, ControlKind::Address, "", 71, 53, 100, 15, kTabStop},
    {kIdPort5555, ControlKind::Check, "5555", 71, 77, 32, 10, kStartsGroup | kTabStop},
    {kIdPort5888, ControlKind::Check, "5888", 107, 77, 32, 10, kTabStop},
    {kIdPort30016, ControlKind::Check, "30016", 143, 77, 36, 10, kTabStop},
    {kIdTimeOut, ControlKind::Edit, "", 71, 119, 30, 14, kTabStop | kDigitsOnly},
    {kIdScanProgress, ControlKind::Progress, "", 71, 143, 102, 14},
    {kIdResultList, ControlKind::List, "", 186, 29, 204, 156, kTabStop},
    {kNoControlId, ControlKind::Static, "起  始 IP:", 18, 32, 30, 8},
    {kNoControlId, ControlKind::Static, "结  束 IP:", 18, 56, 30, 8},
    {kNoControlId, ControlKind::Static, "扫描端口:", 18, 77, 31, 8},
    {kNoControlId, ControlKind::Static, "扫描选项:", 18, 98, 31, 8},
    {kNoControlId, ControlKind::Static, "超      时:", 18, 122, 31, 8},
    {kNoControlId, ControlKind::Static, "扫描进度:", 18, 146, 31, 8},
    {kNoControlId, ControlKind::Static, "扫描结果", 275, 11, 28, 8},
    {kNoControlId, ControlKind::Static, "ms", 102, 122, 10, 8},
    {kNoControlId, ControlKind::Group, "扫描设备", 6, 0, 389, 191},
    {kIdModelCombo, ControlKind::Combo, "", 72, 222, 100, 184, kTabStop | kSorted},
    {kIdSerialList, ControlKind::List, "", 186, 223, 204, 131, kTabStop},
    {kNoControlId, ControlKind::Group, "烧写串号", 6, 192, 390, 168},
    {kIdSerialField, ControlKind::Edit, "", 37, 276, 137, 14, kTabStop | kUpperCase},
    {kIdWriteButton, ControlKind::Push, "写入串号", 36, 324, 50, 14, kTabStop | kDefaultButton},
    {kIdResetButton, ControlKind::Push, "重    置", 108, 324, 50, 14, kTabStop},
    {kIdBoxAddress, ControlKind::Address, "", 72, 246, 100, 15, kTabStop},
    {kNoControlId, ControlKind::Static, "串号:", 18, 279, 17, 8},
    {kNoControlId, ControlKind::Static, "机顶盒IP:", 18, 247, 30, 8},
    {kNoControlId, ControlKind::Static, "机顶盒型号:", 18, 225, 38, 8},
    {kIdImportPath, ControlKind::Edit, "", 222, 204, 168, 14, kTabStop},
    {kNoControlId, ControlKind::Static, "导入列表:", 186, 207, 31, 8},
    {kIdScanButton, ControlKind::Push, "扫    描", 71, 167, 50, 14, kTabStop},
    {kIdRebootCheck, ControlKind::Check, "完成后重启机顶盒", 36, 300, 72, 10, kTabStop},
    {kIdStbOnlyCheck, ControlKind::Check, "只显示机顶盒", 71, 97, 57, 10, kTabStop},
}};

}  // namespace quenlor::ui

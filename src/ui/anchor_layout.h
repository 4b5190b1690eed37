#pragma once
// How the controls of template 102 follow a window that is larger than the template: the
// lists take the room, the rest keeps its place beside the nearest edge. The extra height is
// shared by the two groups, so both lists grow; the upper group takes the smaller half.
// Free of any toolkit: both windows place their controls with it.

namespace quenlor::ui {

// The upper group ends at this dialog-unit line; what lies below it moves when it grows.
constexpr int kLowerGroupTop = 192;

enum class Follow {
    Stay,       // keeps its place (the upper group's fields and buttons)
    Lower,      // moves down with the lower group
    GrowUpper,  // the result list and its group: wider and taller by the upper share
    GrowLower,  // the serial list and its group: moves down, wider and taller by the rest
    Right,      // moves down with the lower group and keeps its distance to the right edge
    Wider,      // moves down with the lower group and takes the extra width
    Centre,     // the title over the result list: stays centred over it
    Bottom,     // the status lines: keep their distance to the bottom edge, full width
};

struct Box {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const Box&) const = default;
};

// Where a control that lies at `at` in the smallest arrangement goes when the window is
// `dx` wider and `dy` taller than it; a window smaller than the template counts as its size.
Box FollowGrowth(const Box& at, Follow how, int dx, int dy);

}  // namespace quenlor::ui

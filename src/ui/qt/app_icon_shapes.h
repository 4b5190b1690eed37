#pragma once
// The window's icon as shapes on a unit square, drawn by the window (QPainter) and written
// as the package's scalable SVG by the same table, so the two cannot differ.
#include <array>
#include <cstdint>

namespace quenlor::ui::qt {

struct IconShape {
    enum class Kind { RoundedRect, Rect, Circle, Polygon } Shape;
    std::uint32_t Rgb;
    // RoundedRect/Rect: x, y, width, height, corner radius; Circle: centre x, y, radius;
    // Polygon: Points points as x, y pairs.
    std::array<double, 12> V;
    int Points = 0;
};

inline constexpr std::array<IconShape, 6> kAppIconShapes = {{
    // The box: a dark body with a lighter front panel.
    {IconShape::Kind::RoundedRect, 0x1f3a5f, {0.06, 0.30, 0.88, 0.44, 0.08}},
    {IconShape::Kind::RoundedRect, 0x3d6ea8, {0.12, 0.38, 0.76, 0.12, 0.04}},
    // The status light and the serial being burnt in: a green dot and an amber bolt.
    {IconShape::Kind::Circle, 0x4cd964, {0.78, 0.62, 0.06}},
    {IconShape::Kind::Polygon,
     0xffb300,
     {0.52, 0.04, 0.34, 0.30, 0.48, 0.30, 0.40, 0.52, 0.64, 0.22, 0.50, 0.22},
     6},
    // Feet.
    {IconShape::Kind::Rect, 0x1f3a5f, {0.16, 0.74, 0.12, 0.06}},
    {IconShape::Kind::Rect, 0x1f3a5f, {0.72, 0.74, 0.12, 0.06}},
}};

}  // namespace quenlor::ui::qt

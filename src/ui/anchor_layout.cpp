#include "ui/anchor_layout.h"

#include <algorithm>

namespace quenlor::ui {

Box FollowGrowth(const Box& at, Follow how, int dx, int dy) {
    dx = std::max(0, dx);
    dy = std::max(0, dy);
    const int upperDy = dy / 2;
    const int lowerDy = dy - upperDy;
    Box placed = at;
    switch (how) {
        case Follow::Stay:
            break;
        case Follow::Lower:
            placed.Y += upperDy;
            break;
        case Follow::GrowUpper:
            placed.Width += dx;
            placed.Height += upperDy;
            break;
        case Follow::GrowLower:
            placed.Y += upperDy;
            placed.Width += dx;
            placed.Height += lowerDy;
            break;
        case Follow::Right:
            placed.X += dx;
            placed.Y += upperDy;
            break;
        case Follow::Wider:
            placed.Y += upperDy;
            placed.Width += dx;
            break;
        case Follow::Centre:
            placed.X += dx / 2;
            break;
        case Follow::Bottom:
            placed.Y += dy;
            placed.Width += dx;
            break;
    }
    return placed;
}

}  // namespace quenlor::ui

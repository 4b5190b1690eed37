// Where template 102's controls go when the window is larger than the template.
#include "ui/anchor_layout.h"

#include <array>

#include <gtest/gtest.h>

namespace quenlor::ui {
namespace {

struct Case {
    const char* What;
    Follow How;
    int Dx;
    int Dy;
    Box Expected;
};

TEST(AnchorLayout, EachRuleFollowsItsEdges) {
    // A control at (100, 200) of 50 x 20; the extra height 41 splits 20 upper, 21 lower.
    const Box at{100, 200, 50, 20};
    const Case cases[] = {
        {"fields stay", Follow::Stay, 30, 41, at},
        {"lower group moves down", Follow::Lower, 30, 41, {100, 220, 50, 20}},
        {"result list grows", Follow::GrowUpper, 30, 41, {100, 200, 80, 40}},
        {"serial list moves and grows", Follow::GrowLower, 30, 41, {100, 220, 80, 41}},
        {"browse button keeps the right edge", Follow::Right, 30, 41, {130, 220, 50, 20}},
        {"path field widens", Follow::Wider, 30, 41, {100, 220, 80, 20}},
        {"list title stays centred", Follow::Centre, 30, 41, {115, 200, 50, 20}},
        {"status line keeps the bottom edge", Follow::Bottom, 30, 41, {100, 241, 80, 20}},
        // Smaller than the template: everything keeps the template's place.
        {"narrower", Follow::GrowLower, -30, 0, at},
        {"lower", Follow::Bottom, 0, -41, at},
        {"no growth", Follow::GrowUpper, 0, 0, at},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Box got = FollowGrowth(at, c.How, c.Dx, c.Dy);
        EXPECT_EQ((std::array{got.X, got.Y, got.Width, got.Height}),
                  (std::array{c.Expected.X, c.Expected.Y, c.Expected.Width, c.Expected.Height}));
    }
}

TEST(AnchorLayout, TheTwoListsShareTheHeightWithoutGapOrOverlap) {
    // The result list's bottom and the serial list's top keep their distance, and the serial
    // list's bottom follows the window's bottom edge, for every extra height.
    const Box results{186, 29, 204, 156};
    const Box serials{186, 223, 204, 131};
    for (int dy = 0; dy < 7; ++dy) {
        SCOPED_TRACE(dy);
        const Box r = FollowGrowth(results, Follow::GrowUpper, 5, dy);
        const Box s = FollowGrowth(serials, Follow::GrowLower, 5, dy);
        EXPECT_EQ(s.Y - (r.Y + r.Height), serials.Y - (results.Y + results.Height));
        EXPECT_EQ(s.Y + s.Height, serials.Y + serials.Height + dy);
    }
}

}  // namespace
}  // namespace quenlor::ui

// The image control's shortcuts, frame stepping, random mosaic and the window sliders' ranges.
#include "preview/core/ControlRules.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Kinds 4 and -1, which are outside the listed kinds, expect scheme 1, the same as kind 0. Tool
// codes 5 and 9 expect tool 1 like code 0, while code -1 expects tool 0.
TEST(ControlRules, ColourSchemeAndToolShortcuts)
{
    for (const auto& [kind, scheme] : std::initializer_list<std::pair<int, int>>{{0, 1}, {1, 2}, {2, -1}, {3, -2}, {4, 1}, {-1, 1}})
        EXPECT_EQ(ColorSchemeOfKind(kind), scheme) << kind;
    for (const auto& [code, tool] : std::initializer_list<std::pair<int, int>>{{0, 1}, {3, 4}, {4, 5}, {5, 1}, {9, 1}, {-1, 0}})
        EXPECT_EQ(ToolOfCode(code), tool) << code;
}

TEST(ControlRules, FramesWrapAround)
{
    struct Case {
        int slice, count, next, previous;
    };
    // Stepping past the last frame wraps to 1, and stepping back from 1 wraps to the count. With a
    // single frame, even from slice 0, both directions give 1.
    for (const Case c : std::initializer_list<Case>{{1, 3, 2, 3}, {2, 3, 3, 1}, {3, 3, 1, 2}, {1, 1, 1, 1}, {0, 1, 1, 1}})
        EXPECT_EQ(std::make_pair(NextFrameOf(c.slice, c.count), PreviousFrameOf(c.slice, c.count)),
                  std::make_pair(c.next, c.previous))
            << c.slice << " of " << c.count;
}

TEST(ControlRules, RandomMosaicsStayInTheirRangeAndFollowTheSeed)
{
    // The fixed seed keeps the 200 draws repeatable from run to run.
    std::mt19937 random(7);
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < 200; ++i) {
        // From 1 x 1 the next layout is random, with 2 to 4 rows and 2 to 3 columns. That gives 3
        // x 2 = 6 pairs, and the set check below expects every one of them to turn up.
        const MosaicLayout m = NextMosaicLayout({1, 1}, random);
        EXPECT_GE(m.rows, 2);
        EXPECT_LE(m.rows, 4);
        EXPECT_GE(m.cols, 2);
        EXPECT_LE(m.cols, 3);
        seen.insert({m.rows, m.cols});
        // From any such mosaic the next layout is 1 x 1 again, so a random layout and the single
        // picture alternate.
        EXPECT_EQ(NextMosaicLayout(m, random), (MosaicLayout{1, 1}));
    }
    EXPECT_EQ(seen.size(), 6u);
    // Two generators with the same seed must give the same layout, so the choice depends only on
    // the generator.
    std::mt19937 a(42), b(42);
    EXPECT_EQ(NextMosaicLayout({1, 1}, a), NextMosaicLayout({1, 1}, b));
}

TEST(ControlRules, SliderRangesTakeInTheWindow)
{
    struct Case {
        int min, max, width, centre;
        SliderRange widthRange, centreRange;
    };
    for (const Case c : std::initializer_list<Case>{
             {-1024, 1200, 400, 40, {-2048, 2400}, {-1024, 1200}},  // inside
             {0, 100, 2000, -500, {0, 2000}, {-500, 100}},           // a recommended window outside the frame
             {50, 50, 0, 50, {0, 100}, {50, 50}},                    // a flat frame
             {0, 255, 255, 127, {0, 510}, {0, 255}}}) {              // colour
        // Inside a -1024..1200 frame the width slider spans twice each end. A width of 2000 beyond
        // that raises the top to 2000, and the flat frame 50..50 with width 0 gets 0..100.
        EXPECT_EQ(WidthSliderRange(c.min, c.max, c.width), c.widthRange) << c.min << ".." << c.max;
        // The centre slider spans the frame, lowered to -500 when the recommended centre lies
        // below it.
        EXPECT_EQ(CenterSliderRange(c.min, c.max, c.centre), c.centreRange) << c.min << ".." << c.max;
    }
}

} // namespace

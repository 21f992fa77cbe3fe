/*
 * Tests the zoom arithmetic as plain functions of numbers, with no view involved. A wheel or key
 * step multiplies the zoom and is held between 0.1 and 10. content_offset turns a scroll value
 * into where the content sits in the view. anchored_scroll_value and dragged_scroll_value work out
 * the next scroll value when zooming or dragging.
 */
#include "zoom_geometry.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

namespace zg = qv1::zoom_geometry;

TEST(ZoomGeometry, WheelStepsMultiplyAndStayWithinLimits)
{
    // The bool selects the step: true multiplies by 1.05 and false by 1.09. A negative delta
    // divides, so 1.09 goes back to exactly 1.0.
    EXPECT_DOUBLE_EQ(zg::wheel_zoom(1.0, 1.0f, true), 1.05);
    EXPECT_DOUBLE_EQ(zg::wheel_zoom(1.0, 1.0f, false), 1.09);
    EXPECT_DOUBLE_EQ(zg::wheel_zoom(1.09, -1.0f, false), 1.0);
    EXPECT_DOUBLE_EQ(zg::wheel_zoom(1.7, 0.0f, false), 1.7);

    // Ten 1.09 steps from 1.0 give 1.09^10 ≈ 2.367363, so the steps compound rather than add.
    double z = 1.0;
    for (int i = 0; i < 10; ++i)
        z = zg::wheel_zoom(z, 1.0f, false);
    EXPECT_NEAR(z, 2.367363, 1e-6);

    // A hundred more steps would far overshoot, so this checks the upper limit of 10. Then 200
    // steps of 1.05^-3 must stop at the lower limit of 0.1.
    for (int i = 0; i < 100; ++i)
        z = zg::wheel_zoom(z, 1.0f, false);
    EXPECT_DOUBLE_EQ(z, 10.0);
    for (int i = 0; i < 200; ++i)
        z = zg::wheel_zoom(z, -3.0f, true);
    EXPECT_DOUBLE_EQ(z, 0.1);
}

// Zero means no zoom has been set yet. Multiplying keeps it at zero, while a step outward jumps
// straight to the 0.1 minimum.
TEST(ZoomGeometry, AnUnsetZoomStaysUnsetInwardsAndBecomesTheMinimumOutwards)
{
    EXPECT_DOUBLE_EQ(zg::wheel_zoom(0.0, 1.0f, false), 0.0);
    EXPECT_DOUBLE_EQ(zg::zoom_in(0.0, zg::key_factor), 0.0);
    EXPECT_DOUBLE_EQ(zg::wheel_zoom(0.0, -1.0f, false), 0.1);
    EXPECT_DOUBLE_EQ(zg::zoom_out(0.0, zg::key_fine_factor), 0.1);
}

// Content narrower than the view is centred, e.g. (500 − 300) / 2 = 100, whatever the value. Wider
// content is shifted left by the value times the excess, and the excess includes the other bar:
// 1.0 × (1000 − 500 + 12) = 512. The last case uses the old extent: −0.5 × (800 − 500) = −150.
TEST(ZoomGeometry, SmallContentIsCentredLargeContentFollowsTheScrollValue)
{
    const struct {
        double new_extent, view, old_extent, value, bar, expected;
    } cases[] = {
        {300, 500, 900, 0.7, 12, 100},     // narrower: centred whatever the value
        {500, 500, 900, 0.0, 12, -0.0},    // as wide: scroll value 0
        {1000, 500, 1000, 0.0, 12, 0},     // scrolled to the start
        {1000, 500, 1000, 1.0, 12, -512},  // to the end, past the other bar
        {1000, 500, 800, 0.5, 0, -150},    // uses the previous extent
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(zg::content_offset(c.new_extent, c.view, c.old_extent, c.value, c.bar), c.expected)
            << c.new_extent << " " << c.old_extent << " " << c.value;
}

// A mouse right of the view's centre pushes the value up and one left of it pulls the value down,
// so the point under the mouse stays put. At the centre, 250 of 500, the value is unchanged.
TEST(ZoomGeometry, AnchoredValueMovesTowardsTheMouseWhenZoomingIn)
{
    // Content 1000 wide at -250 (value 0.5 of 500 excess), zoomed 1 -> 2.
    const double right = zg::anchored_scroll_value(0.5, 450, -250, 1000, 2000, 500, 1, 2);
    const double left = zg::anchored_scroll_value(0.5, 50, -250, 1000, 2000, 500, 1, 2);
    EXPECT_GT(right, 0.5);
    EXPECT_LT(left, 0.5);
    EXPECT_DOUBLE_EQ(zg::anchored_scroll_value(0.5, 250, -250, 1000, 2000, 500, 1, 2), 0.5) << "at the centre";
    // No excess after the zoom: the quotient is not a number, the value stays.
    EXPECT_DOUBLE_EQ(zg::anchored_scroll_value(0.3, 250, 0, 400, 500, 500, 1, 1.25), 0.3);
}

// The drag distance is divided by the excess: 100 / (1500 − 500) = 0.1, so 0.5 becomes 0.4. With
// no excess the value does not move.
TEST(ZoomGeometry, DraggingRightOrDownLowersTheValue)
{
    EXPECT_DOUBLE_EQ(zg::dragged_scroll_value(0.5, 100, 1500, 500), 0.4);
    EXPECT_DOUBLE_EQ(zg::dragged_scroll_value(0.5, -100, 1500, 500), 0.6);
    EXPECT_DOUBLE_EQ(zg::dragged_scroll_value(0.5, 100, 500, 500), 0.5) << "no excess";
}

} // namespace

/*
 * Tests the scroll view's zoom and pan through wheel, key and left-drag events, using
 * preview_fixture's build and a few event helpers. zoomed_in shows a 1600 × 1200 image at zoom 1
 * in an 800 × 600 view, so both bars scroll. image_point_at turns a view point into image pixels
 * from the preview's rect and the zoom, which lets tests check that the point under the mouse
 * stays in place. The tests cover zoom steps and the limits 0.1 to 10, a key table, a fit that
 * ignores the limits, empty content, centring, bar values, dragging, hidden bars, ignored buttons,
 * the picker position and a rendering.
 */
#include "CQVScrollView.h"

#include <cmath>

#include <gtest/gtest.h>

#include "offscreen_render.h"
#include "preview_fixture.h"
#include "view_hiding.h"

namespace {

using namespace VSTGUI;
using widgets_test::pixel;
using widgets_test::rgba;

class CQVScrollViewTest : public widgets_test::preview_fixture {
protected:
    // An 800 × 600 view showing a 1600 × 1200 image at zoom 1.
    void zoomed_in()
    {
        build(800, 600);
        widgets_test::gradient_image(picture, 1600, 1200);
        preview->setImage(picture);
        scroll->setZoom(1.0);
        // zoomed_in calls updateZoom after setZoom because the tests that follow read the
        // preview's rect and the bars straight away.
        scroll->updateZoom();
    }
    bool wheel(CPoint where, float distance, int32_t buttons = 0)
    {
        // Always the vertical wheel axis; in these tests a positive distance zooms in and a
        // negative one zooms out.
        return scroll->onWheel(where, kMouseWheelAxisY, distance, CButtonState(buttons));
    }
    int32_t key(char32_t character, unsigned char modifier, unsigned char virt = 0)
    {
        VstKeyCode code;
        code.character = static_cast<int32_t>(character);
        code.modifier = modifier;
        code.virt = virt;
        // Returns the view's answer: 1 when it handled the key and -1 when it passed the key on,
        // as the key table expects.
        return scroll->onKeyDown(code, nullptr);
    }
    // Where the image pixel under a view point lies, in image pixels.
    CPoint image_point_at(CPoint where)
    {
        const CRect r = preview->getViewSize();
        // This inverts the layout view x = left + image x × zoom, and the same for y.
        return CPoint((where.x - r.left) / scroll->getZoom(), (where.y - r.top) / scroll->getZoom());
    }
    qv1::image picture;
};

TEST_F(CQVScrollViewTest, WheelZoomsByStepsWithinLimits)
{
    build(800, 600);
    widgets_test::gradient_image(picture, 400, 300);
    preview->setImage(picture);
    scroll->setZoom(1.0);
    EXPECT_TRUE(wheel(CPoint(100, 100), 1, kShift));
    // A shifted wheel step multiplies the zoom by 1.05.
    EXPECT_DOUBLE_EQ(scroll->getZoom(), 1.05);
    scroll->setZoom(1.0);
    for (int i = 0; i < 10; ++i)
        wheel(CPoint(100, 100), 1);
    // A plain step multiplies by 1.09, and 1.09 to the tenth power is 2.367363.
    EXPECT_NEAR(scroll->getZoom(), 2.367363, 1e-6);
    EXPECT_NEAR(preview->getWidth(), 400 * 2.367363, 1e-3) << "the content follows the zoom";
    for (int i = 0; i < 60; ++i)
        wheel(CPoint(100, 100), 1);
    // Sixty more steps would pass 10, so the zoom is clamped to 10.
    EXPECT_DOUBLE_EQ(scroll->getZoom(), 10.0);
    for (int i = 0; i < 120; ++i)
        wheel(CPoint(100, 100), -1, kShift);
    EXPECT_DOUBLE_EQ(scroll->getZoom(), 0.1);
    // Shifted steps down stop at 0.1, and 400 × 0.1 gives a width of 40.
    EXPECT_DOUBLE_EQ(preview->getWidth(), 40);
}

// One key-table row: the event to send, the zoom before it, the zoom expected after it, and
// onKeyDown's expected result.
struct key_case {
    const char* what;
    char32_t character;
    unsigned char modifier;
    double start;
    double zoom;
    int32_t result;
    unsigned char virt = 0;  // a virtual key instead of the character
};

TEST_F(CQVScrollViewTest, ControlKeysZoomAndEverythingElsePassesOn)
{
    // For a 400 × 300 image in 800 × 600, fit is 0.91 × 2 = 1.82.
    const double fit = 0.91 * std::min(800.0 / 400.0, 600.0 / 300.0);
    const key_case cases[] = {
        {"ctrl +", '+', MODIFIER_CONTROL, 1, 1.1, 1},
        {"ctrl shift +", '+', MODIFIER_CONTROL | MODIFIER_SHIFT, 1, 1.01, 1},
        {"ctrl -", '-', MODIFIER_CONTROL, 1.1, 1, 1},
        {"ctrl shift -", '-', MODIFIER_CONTROL | MODIFIER_SHIFT, 1.01, 1, 1},
        {"ctrl + at the limit", '+', MODIFIER_CONTROL, 9.5, 10, 1},
        {"ctrl - at the limit", '-', MODIFIER_CONTROL, 0.105, 0.1, 1},
        {"ctrl + unset", '+', MODIFIER_CONTROL, 0, 0, 1},
        {"ctrl - unset", '-', MODIFIER_CONTROL, 0, 0.1, 1},
        {"ctrl 0 fits", '0', MODIFIER_CONTROL, 3, fit, 1},
        {"ctrl alt 0 is one", '0', MODIFIER_CONTROL | MODIFIER_ALTERNATE, 3, 1, 1},
        {"plain +", '+', 0, 2, 2, -1},
        {"shift +", '+', MODIFIER_SHIFT, 2, 2, -1},
        {"super +", '+', MODIFIER_COMMAND, 2, 2, -1},
        {"ctrl other", 'a', MODIFIER_CONTROL, 2, 2, -1},
        // The keys as Linux keyboards give them: "=" is "+" without shift,
        // "_" is "-" with it, the keypad's plus and minus are the same keys.
        {"ctrl =", '=', MODIFIER_CONTROL, 1, 1.1, 1},
        {"ctrl shift _", '_', MODIFIER_CONTROL | MODIFIER_SHIFT, 1.01, 1, 1},
        {"ctrl keypad +", 0, MODIFIER_CONTROL, 1, 1.1, 1, VKEY_ADD},
        {"ctrl shift keypad +", 0, MODIFIER_CONTROL | MODIFIER_SHIFT, 1, 1.01, 1, VKEY_ADD},
        {"ctrl keypad -", 0, MODIFIER_CONTROL, 1.1, 1, 1, VKEY_SUBTRACT},
        {"plain =", '=', 0, 2, 2, -1},
        {"keypad + without ctrl", 0, 0, 2, 2, -1, VKEY_ADD},
        {"ctrl other virtual key", 0, MODIFIER_CONTROL, 2, 2, -1, VKEY_UP},
    };
    // Each row ctrl + multiplies by 1.1 (1.01 with shift) and ctrl - divides; 9.5 × 1.1 = 10.45
    // clamps to 10, 0.105 / 1.1 clamps up to 0.1, ctrl + from 0 stays 0, and ctrl - from 0 gives
    // 0.1.
    build(800, 600);
    widgets_test::gradient_image(picture, 400, 300);
    preview->setImage(picture);
    for (const auto& c : cases) {
        scroll->setZoom(c.start);
        EXPECT_EQ(key(c.character, c.modifier, c.virt), c.result) << c.what;
        // The 1e-12 tolerance absorbs rounding in pairs such as 1.1 / 1.1.
        EXPECT_NEAR(scroll->getZoom(), c.zoom, 1e-12) << c.what;
    }
    VstKeyCode up;
    up.character = '+';
    up.modifier = MODIFIER_CONTROL;
    // Key-up is always passed on, even for a zoom key.
    EXPECT_EQ(scroll->onKeyUp(up, nullptr), -1);
}

TEST_F(CQVScrollViewTest, FitKeyIgnoresTheZoomLimits)
{
    build(800, 600);
    widgets_test::solid_image(picture, 100000, 10, 0, 0, 0);
    preview->setImage(picture);
    scroll->setZoom(1);
    EXPECT_EQ(key('0', MODIFIER_CONTROL), 1);
    // 0.91 × min(800 / 100000, 600 / 10) = 0.00728, below the 0.1 lower limit that the wheel and
    // the +/- keys keep.
    EXPECT_DOUBLE_EQ(scroll->getZoom(), 0.91 * 800.0 / 100000.0);
    EXPECT_LT(scroll->getZoom(), 0.1);
}

TEST_F(CQVScrollViewTest, WithoutContentTheWheelAndKeysOnlyChangeTheZoom)
{
    const CRect r(0, 0, 300, 200);
    auto* empty = new qv1::CQVScrollView(r, r, 0x43, 16);
    root->addView(empty);
    empty->setZoom(1);
    EXPECT_TRUE(empty->onWheel(CPoint(10, 10), kMouseWheelAxisY, 1, CButtonState(0)));
    // With no content the wheel still multiplies the zoom by 1.09.
    EXPECT_DOUBLE_EQ(empty->getZoom(), 1.09);
    VstKeyCode fit;
    fit.character = '0';
    fit.modifier = MODIFIER_CONTROL;
    EXPECT_EQ(empty->onKeyDown(fit, nullptr), 1);
    // The fit key is reported as handled, but without content there is no size to fit, so the zoom
    // stays.
    EXPECT_DOUBLE_EQ(empty->getZoom(), 1.09);
    EXPECT_EQ(empty->getViewSize(), r);
}

TEST_F(CQVScrollViewTest, SmallContentIsCentredEvenAfterScrolling)
{
    zoomed_in();
    ASSERT_TRUE(scroll->getHorizontalScrollbar()->isVisible());
    CPoint from(400, 300), to(100, 50);
    scroll->onMouseDown(from, CButtonState(kLButton));
    // The drag pans first, so the later centring must override an offset that was already
    // scrolled.
    scroll->onMouseMoved(to, CButtonState(kLButton));
    for (int i = 0; i < 12; ++i)
        wheel(CPoint(700, 500), -1);
    ASSERT_LT(preview->getWidth(), 800);
    const CRect r = preview->getViewSize();
    EXPECT_NEAR(r.left + r.getWidth() / 2, 400, 0.5);
    EXPECT_NEAR(r.top + r.getHeight() / 2, 300, 0.5);
}

TEST_F(CQVScrollViewTest, ZoomedInContentStartsAtTheMiddleAndTheBarsMatchIt)
{
    zoomed_in();
    const CRect r = preview->getViewSize();
    EXPECT_EQ(r.getWidth(), 1600);
    // At zoom 1 the content is twice the view in each axis, and both bars start at their midpoint,
    // 0.5.
    EXPECT_DOUBLE_EQ(scroll->getHorizontalScrollbar()->getValue(), 0.5);
    EXPECT_DOUBLE_EQ(scroll->getVerticalScrollbar()->getValue(), 0.5);
    // Scrolled half way: the view's centre shows about the image's centre.
    const CPoint centre = image_point_at(CPoint(400, 300));
    // The image centre is (800, 600), and 8 image pixels of tolerance allow for rounding in the
    // offsets.
    EXPECT_NEAR(centre.x, 800, 8);
    EXPECT_NEAR(centre.y, 600, 8);
}

TEST_F(CQVScrollViewTest, WheelKeepsThePointUnderTheMouseInPlace)
{
    zoomed_in();
    for (const CPoint where : {CPoint(400, 300), CPoint(120, 90), CPoint(700, 520)}) {
        const CPoint before = image_point_at(where);
        wheel(where, 1);
        const CPoint after = image_point_at(where);
        EXPECT_NEAR(after.x, before.x, 3) << where.x;
        EXPECT_NEAR(after.y, before.y, 3) << where.y;
        // Zooming back out returns to roughly zoom 1 before the next point is tried.
        wheel(where, -1);
    }
}

TEST_F(CQVScrollViewTest, LeftDragPansTheContentWithTheMouse)
{
    zoomed_in();
    const CRect start = preview->getViewSize();
    const float h0 = scroll->getHorizontalScrollbar()->getValue();
    CPoint down(400, 300), move(500, 250);
    // The press is handled even with shift held.
    EXPECT_EQ(scroll->onMouseDown(down, CButtonState(kLButton | kShift)), kMouseEventHandled)
        << "modifiers do not matter";
    EXPECT_EQ(scroll->onMouseMoved(move, CButtonState(kLButton)), kMouseEventHandled);
    // Dragging 100 to the right and 50 up moves the content by the same amounts, so left grows by
    // 100 and top falls by 50.
    EXPECT_LT(scroll->getHorizontalScrollbar()->getValue(), h0) << "a drag to the right lowers the value";
    EXPECT_GT(scroll->getVerticalScrollbar()->getValue(), 0.5f) << "a drag upwards raises the value";
    const CRect moved = preview->getViewSize();
    EXPECT_NEAR(moved.left - start.left, 100, 2);
    EXPECT_NEAR(moved.top - start.top, -50, 2);
}

// A drag moves only the bars the user sees: a hidden or fully transparent
// bar keeps its value and its axis stays put.
TEST_F(CQVScrollViewTest, ADragLeavesAHiddenOrTransparentBarAlone)
{
    // Both axes are tried with every way of hiding a bar, each on a fresh zoomed_in fixture.
    for (const bool horizontal : {true, false})
        for (const auto& c : widgets_test::view_hidings) {
            SCOPED_TRACE(testing::Message() << (horizontal ? "horizontal " : "vertical ") << c.what);
            zoomed_in();
            CScrollbar* still = horizontal ? scroll->getHorizontalScrollbar() : scroll->getVerticalScrollbar();
            CScrollbar* moving = horizontal ? scroll->getVerticalScrollbar() : scroll->getHorizontalScrollbar();
            c.hide(still);
            const float kept = still->getValue();
            const float other = moving->getValue();
            const CRect start = preview->getViewSize();
            CPoint down(400, 300), move(500, 250);
            scroll->onMouseDown(down, CButtonState(kLButton));
            scroll->onMouseMoved(move, CButtonState(kLButton));
            // The hidden bar keeps its value and its axis of the content stays put, while the
            // other bar and axis still follow the drag.
            EXPECT_EQ(still->getValue(), kept);
            EXPECT_NE(moving->getValue(), other);
            const CRect moved = preview->getViewSize();
            EXPECT_EQ(horizontal ? moved.left : moved.top, horizontal ? start.left : start.top);
            EXPECT_NE(horizontal ? moved.top : moved.left, horizontal ? start.top : start.left);
        }
}

TEST_F(CQVScrollViewTest, OtherButtonsAndDragsFromTheBarStripsAreLeftToTheBase)
{
    zoomed_in();
    const CRect start = preview->getViewSize();
    CPoint down(400, 300), move(500, 400);
    scroll->onMouseDown(down, CButtonState(kRButton));
    scroll->onMouseMoved(move, CButtonState(kRButton));
    // A right-button drag does not pan the content.
    EXPECT_EQ(preview->getViewSize(), start);

    // A press in the horizontal bar's strip starts no pan of ours.
    CPoint strip(400, 595), away(100, 595);
    // y 595 lies in the bottom strip of the 600-pixel view, where the horizontal bar sits.
    scroll->onMouseDown(strip, CButtonState(kLButton | kRButton));
    scroll->onMouseMoved(away, CButtonState(kLButton | kRButton));
    EXPECT_EQ(preview->getViewSize(), start);
}

TEST_F(CQVScrollViewTest, PickerPositionRemembersThePreviousOneUntilCleared)
{
    build(400, 300);
    scroll->setColorPickerPosition(CPoint(10, 20));
    // The previous position starts as (-1, -1), used here as "none".
    EXPECT_EQ(scroll->getPreviousPickerPosition(), CPoint(-1, -1));
    scroll->setColorPickerPosition(CPoint(15, 22));
    EXPECT_EQ(scroll->getPreviousPickerPosition(), CPoint(10, 20));
    scroll->setColorPickerPosition(CPoint(15, 22));
    // Setting the same position again leaves the previous position as it was.
    EXPECT_EQ(scroll->getPreviousPickerPosition(), CPoint(10, 20)) << "same position: nothing changes";
    scroll->setColorPickerPosition(CPoint(-1, -1));
    EXPECT_EQ(scroll->getPickerPosition(), CPoint(-1, -1));
    // Clearing with (-1, -1) resets both the current and the previous position.
    EXPECT_EQ(scroll->getPreviousPickerPosition(), CPoint(-1, -1));

    scroll->setColorPickerEnabled(true);
    EXPECT_TRUE(scroll->isColorPickerEnabled());
    // Turning the picker on turns colour conversion off, and turning it off turns conversion back
    // on.
    EXPECT_FALSE(preview->isColorConversionEnabled()) << "the picker reads unconverted colours";
    scroll->setColorPickerEnabled(false);
    EXPECT_TRUE(preview->isColorConversionEnabled());
}

TEST_F(CQVScrollViewTest, RendersZoomedAndScrolledContentWithBars)
{
    zoomed_in();
    host->working_profile = false;
    // The image is set again because a change in conversion only applies to the next image.
    preview->setImage(picture);
    preview->updateBitmap();
    auto image = widgets_test::render(scroll, 800, 600);
    EXPECT_TRUE(widgets_test::matches_reference(image, "scroll_zoomed"));
    // Both bars are shown at the bottom and the right.
    EXPECT_NE(pixel(image, 400, 594), pixel(image, 400, 300));
}

} // namespace

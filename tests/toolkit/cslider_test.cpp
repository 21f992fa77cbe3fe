/*
 * Checks where CSlider places its handle and how it turns input into values. calculateHandleRect
 * is tested for each style, value and handle offset with a 20 × 10 handle, and arrow keys are
 * tested for their step sizes. In a real X11 window it also checks free-click, touch,
 * modifier-click, right-click and wheel input. Input tests count controlBeginEdit and
 * controlEndEdit on a RecordingListener, so each gesture must form exactly one edit. The window
 * tests share SliderInWindow, which sets up a 0...10 slider with default 4 at value 0 before
 * opening the frame.
 */
#include "x11_test_host.h"

#include <cmath>

using namespace VSTGUI;
using toolkit_test::FrameHost;
using toolkit_test::RecordingListener;

namespace {

// A 20 × 10 handle bitmap.
SharedPointer<CBitmap> makeHandle()
{
    // Only the size matters: calculateHandleRect takes the handle's width and height from this
    // bitmap.
    auto bitmap = makeOwned<CBitmap>(CPoint(20, 10), 1.0);
    return bitmap;
}

TEST(CSliderGeometry, HandleRectFollowsStyleAndOffsets)
{
    auto handle = makeHandle();
    struct Case {
        int32_t style;
        float value;
        CCoord expectedLeft;
    };
    // Slider (100,50)-(300,80): handle range 180 px from x = 100.
    const Case cases[] = {
        {CSlider::kHorizontal | CSlider::kLeft, 0.f, 100},
        {CSlider::kHorizontal | CSlider::kLeft, 1.f, 280},
        {CSlider::kHorizontal | CSlider::kLeft, 0.5f, 190},
        {CSlider::kHorizontal | CSlider::kRight, 0.f, 280},  // value 0 at the right end
        {CSlider::kHorizontal | CSlider::kRight, 1.f, 100},
    };
    for (const auto& c : cases) {
        // The handle range 100...280 plus the 20 px handle fills the 200 px slider. The left edge
        // is 100 + v × 180, so 0.5 gives 190.
        auto slider = owned(new CSlider(CRect(100, 50, 300, 80), nullptr, 1, 100, 280, handle, nullptr,
                                        CPoint(0, 0), c.style));
        slider->setValueNormalized(c.value);
        // The value is read back through getValueNormalized, so the rect comes from the stored
        // value rather than from c.value.
        const CRect r = slider->calculateHandleRect(slider->getValueNormalized());
        EXPECT_EQ(r.left, c.expectedLeft) << "style " << c.style << " value " << c.value;
        EXPECT_EQ(r.getWidth(), 20);
        EXPECT_EQ(r.top, 50);
    }
}

TEST(CSliderGeometry, OffsetHandleMovesTheHandleButKeepsTheRange)
{
    auto handle = makeHandle();
    auto slider = owned(new CHorizontalSlider(CRect(25, 100, 457, 128), nullptr, 1, 25, 437, handle, nullptr,
                                              CPoint(0, 0), CSlider::kLeft));
    // The offset moves the handle 14 px down: top 100 + 14 = 114, bottom 114 + 10 = 124. The
    // horizontal range 25...437 is unchanged.
    slider->setOffsetHandle(CPoint(0, 14));
    slider->setValueNormalized(1.f);
    CRect r = slider->calculateHandleRect(1.f);
    EXPECT_EQ(r, CRect(437, 114, 457, 124));
    r = slider->calculateHandleRect(0.f);
    EXPECT_EQ(r.left, 25);
    // The default style of the horizontal slider puts 0 at the right.
    auto reversed = owned(new CHorizontalSlider(CRect(0, 0, 200, 10), nullptr, 1, 0, 180, handle, nullptr));
    EXPECT_EQ(reversed->calculateHandleRect(0.f).left, 180);
}

TEST(CSliderKeys, ArrowsStepByTheWheelIncrementInsideAnEdit)
{
    RecordingListener listener;
    // With the default 0...1 range, the plain arrow step checked below is 0.1 and the shift step
    // is 0.01.
    auto slider = owned(new CSlider(CRect(0, 0, 200, 20), &listener, 1, 0, 180, makeHandle(), nullptr));
    slider->setValue(0.5f);
    VstKeyCode up{0, VKEY_RIGHT, 0};
    // A handled key returns 1, and right raises 0.5 to 0.6.
    EXPECT_EQ(slider->onKeyDown(up), 1);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.6f);
    VstKeyCode fine{0, VKEY_LEFT, MODIFIER_SHIFT};
    EXPECT_EQ(slider->onKeyDown(fine), 1);
    EXPECT_NEAR(slider->getValue(), 0.59f, 1e-6);
    // Each key press is its own edit: two presses give two begin/end pairs.
    EXPECT_EQ(listener.begins, 2);
    EXPECT_EQ(listener.ends, 2);
    VstKeyCode other{'a', 0, 0};
    // Keys other than the arrows are left unhandled and return −1.
    EXPECT_EQ(slider->onKeyDown(other), -1);
}

class SliderInWindow : public FrameHost {
protected:
    void populate() override
    {
        // Handle 20 px wide over x 50...250, value range 0...10, default 4.
        slider = new CSlider(CRect(50, 100, 250, 130), &listener, 7, 50, 230, makeHandle(), nullptr);
        slider->setMin(0);
        slider->setMax(10);
        slider->setDefaultValue(4);
        slider->setValue(0);
        frame->addView(slider);
        openFrame();
    }
    RecordingListener listener;
    CSlider* slider = nullptr;
};

TEST_F(SliderInWindow, FreeClickJumpsAndDragFollowsThePointerInsideOneEdit)
{
    // FreeClick jumps the value to the pointer on press, then follows the pointer while dragging.
    slider->setSliderMode(CSliderMode::FreeClick);
    // Handle centre under the pointer: x = 50 + 10 - 1 + v × 180.
    drag(59 + 90, 115, 59 + 180, 115);
    EXPECT_NEAR(slider->getValue(), 10.f, 1e-4);
    ASSERT_FALSE(listener.values.empty());
    EXPECT_NEAR(listener.values.front(), 5.f, 1e-4);
    EXPECT_EQ(listener.begins, 1);
    // The jump and the drag together form one edit.
    EXPECT_EQ(listener.ends, 1);
}

TEST_F(SliderInWindow, TouchModeIgnoresClicksBesideTheHandleAndDragsRelatively)
{
    slider->setSliderMode(CSliderMode::Touch);
    // x 200 lies far right of the handle at value 0 (x 50...70), so touch mode ignores the click
    // and opens no edit.
    click(200, 115);
    EXPECT_EQ(slider->getValue(), 0.f);
    EXPECT_TRUE(listener.values.empty());
    EXPECT_EQ(listener.begins, 0);
    // Grab the handle (50...70 × 100...110) and move 90 px: half the range, no jump.
    drag(65, 105, 155, 105);
    EXPECT_NEAR(slider->getValue(), 5.f, 1e-4);
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
}

TEST_F(SliderInWindow, DefaultValueModifierClickResetsAndRightClickGoesToTheListener)
{
    // kDefaultValueModifier is static and shared by every control, so its old value is kept and
    // put back at the end.
    const int32_t saved = CControl::kDefaultValueModifier;
    CControl::kDefaultValueModifier = kAlt;
    slider->setValue(8);
    moveTo(100, 115);
    // Alt is held across press and release so that the click carries the modifier. The value
    // resets to the default 4 in one edit with one reported value.
    keyDown(XK_Alt_L);
    press();
    release();
    keyUp(XK_Alt_L);
    EXPECT_FLOAT_EQ(slider->getValue(), 4.f);
    ASSERT_EQ(listener.values.size(), 1u);
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
    // A plain left click (free click) is no reset; a right click only asks the listener.
    slider->setValue(8);
    listener.values.clear();
    // Button 3 is the right button: the slider passes the click to controlModifierClicked and
    // keeps its value.
    click(100, 115, 3);
    EXPECT_FLOAT_EQ(slider->getValue(), 8.f);
    EXPECT_TRUE(listener.values.empty());
    ASSERT_FALSE(listener.modifierClicks.empty());
    EXPECT_TRUE(CButtonState(listener.modifierClicks.back()).isRightButton());
    CControl::kDefaultValueModifier = saved;
}

TEST_F(SliderInWindow, WheelStepsTheValueAndClosesTheEditLater)
{
    moveTo(100, 115);
    // Button 4 is a wheel step up, 0.1 of the 0...10 range.
    XTestFakeButtonEvent(display, 4, True, CurrentTime);
    XTestFakeButtonEvent(display, 4, False, CurrentTime);
    settle();
    EXPECT_NEAR(slider->getValue(), 1.f, 1e-4);  // 0.1 of the range
    EXPECT_EQ(listener.begins, 1);
    // The wheel edit opens at once but closes only later, so the test pumps until the end arrives.
    EXPECT_TRUE(toolkit_test::pumpUntil([&] { return listener.ends == 1; }));
}

} // namespace

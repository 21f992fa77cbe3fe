// The zoomable preview in a real frame on the test display, driven by real key,
// wheel and pointer events.

#include "CQVScrollView.h"

#include <cmath>
#include <vector>

#include "offscreen_render.h"
#include "preview_fixture.h"
#include "x11_test_host.h"

namespace {

using namespace VSTGUI;
using widgets_test::pixel;
using widgets_test::rgba;

// Builds a frame on the test display holding a scroll view, sized kWidth × kHeight, whose one
// child is the preview, and loads a 1600 × 1200 gradient into it; each test then sends real X
// events and reads back the zoom or the pixels.
class CQVScrollViewFrame : public toolkit_test::FrameHost {
protected:
    void populate() override
    {
        component = std::make_shared<qv1::ccomponent_v1>();
        host_object = std::make_shared<widgets_test::profile_host>(component);
        host_object->working_profile = false;
        component->initialize(host_object);
        const CRect r(0, 0, kWidth, kHeight);
        scroll = new qv1::CQVScrollView(r, r, 0x43, 16);
        widgets_test::configure_like_editor(scroll);
        preview = new widgets_test::preview_view(r, component);
        scroll->addView(preview);
        frame->addView(scroll);
        openFrame();
        widgets_test::gradient_image(picture, 1600, 1200);
        preview->setImage(picture);
        preview->updateBitmap();
        settle();
    }
    // Modifiers go down in the given order, the key is tapped while they are held, and they come
    // up in that same order.
    void withKeys(const std::vector<KeySym>& modifiers, KeySym key)
    {
        for (KeySym m : modifiers)
            keyDown(m);
        tap(key);
        for (KeySym m : modifiers)
            keyUp(m);
    }
    // X11 reports one wheel notch as a press and release of button 4 (up) or 5 (down); here 4
    // multiplies the zoom by 1.09.
    void wheel(unsigned button)
    {
        press(button);
        release(button);
    }
    std::shared_ptr<qv1::ccomponent_v1> component;
    std::shared_ptr<widgets_test::profile_host> host_object;
    qv1::CQVScrollView* scroll = nullptr;
    widgets_test::preview_view* preview = nullptr;
    qv1::image picture;
};

// The zoom the view starts at: 0.25 is both 400 / 1600 and 300 / 1200, scaled by 0.91.
constexpr double fit = 0.91 * 0.25;  // 1600 × 1200 into 400 × 300

TEST_F(CQVScrollViewFrame, ControlKeysZoomThroughTheFramesKeyboardHook)
{
    ASSERT_DOUBLE_EQ(scroll->getZoom(), fit);
    withKeys({XK_Control_L, XK_Shift_L}, XK_plus);  // "+" needs shift here: the fine step
    EXPECT_NEAR(scroll->getZoom(), fit * 1.01, 1e-12);
    withKeys({XK_Control_L}, XK_minus);
    // Ctrl − divides by 1.1 from wherever the zoom stands: 0.2275 × 1.01 / 1.1 ≈ 0.2089.
    EXPECT_NEAR(scroll->getZoom(), fit * 1.01 / 1.1, 1e-12);
    withKeys({XK_Control_L, XK_Alt_L}, XK_0);
    EXPECT_DOUBLE_EQ(scroll->getZoom(), 1.0);
    EXPECT_DOUBLE_EQ(preview->getWidth(), 1600);
    withKeys({XK_Control_L}, XK_0);
    EXPECT_DOUBLE_EQ(scroll->getZoom(), fit);
    withKeys({}, XK_minus);
    EXPECT_DOUBLE_EQ(scroll->getZoom(), fit) << "without Ctrl the key passes on";

    // Taken out of the frame, the view no longer hooks the keyboard.
    scroll->remember();
    // remember() adds a reference so that removeView, which by default releases the view, leaves
    // it alive for the check below; forget() then drops that reference.
    frame->removeView(scroll);
    withKeys({XK_Control_L}, XK_minus);
    EXPECT_DOUBLE_EQ(scroll->getZoom(), fit);
    scroll->forget();
}

// The zoom keys as a Linux keyboard gives them: Ctrl and "=" without shift,
// and the keypad's plus and minus.
TEST_F(CQVScrollViewFrame, EqualsAndTheKeypadZoomLikePlusAndMinus)
{
    struct key_case {
        const char* what;
        std::vector<KeySym> modifiers;
        KeySym key;
        double factor;
    };
    const key_case cases[] = {
        {"ctrl =", {XK_Control_L}, XK_equal, 1.1},
        {"ctrl shift =", {XK_Control_L, XK_Shift_L}, XK_equal, 1.01},
        {"ctrl shift -", {XK_Control_L, XK_Shift_L}, XK_minus, 1 / 1.01},
        {"ctrl keypad +", {XK_Control_L}, XK_KP_Add, 1.1},
        {"ctrl keypad -", {XK_Control_L}, XK_KP_Subtract, 1 / 1.1},
        {"keypad + alone", {}, XK_KP_Add, 1},
    };
    // Each expectation is taken against the zoom just before its key, so the steps compound; the
    // last case, factor 1, shows that keypad plus does nothing without Ctrl.
    for (const auto& c : cases) {
        const double before = scroll->getZoom();
        withKeys(c.modifiers, c.key);
        EXPECT_NEAR(scroll->getZoom(), before * c.factor, 1e-12) << c.what;
    }
}

TEST_F(CQVScrollViewFrame, WheelOverThePreviewZoomsAroundThePointer)
{
    moveTo(300, 200);
    wheel(4);
    EXPECT_NEAR(scroll->getZoom(), fit * 1.09, 1e-12);
    wheel(5);
    wheel(5);
    // One notch in and two out leave fit × 1.09 / 1.09², that is fit / 1.09.
    EXPECT_NEAR(scroll->getZoom(), fit / 1.09, 1e-12);

    // Zoomed in past the view, the image point under the pointer stays put.
    withKeys({XK_Control_L, XK_Alt_L}, XK_0);
    // The image coordinate under the pointer is its offset from the preview's top-left, which
    // moves as the view scrolls, divided by the zoom; with the preview's left at −500 and zoom 1,
    // x is 800.
    const auto under = [&] {
        const CRect r = preview->getViewSize();
        return CPoint((300 - r.left) / scroll->getZoom(), (200 - r.top) / scroll->getZoom());
    };
    const CPoint before = under();
    wheel(4);
    EXPECT_NEAR(scroll->getZoom(), 1.09, 1e-12);
    EXPECT_NEAR(under().x, before.x, 3);
    EXPECT_NEAR(under().y, before.y, 3);
}

TEST_F(CQVScrollViewFrame, LeftDragPansTheZoomedImage)
{
    withKeys({XK_Control_L, XK_Alt_L}, XK_0);
    const CRect start = preview->getViewSize();
    // Dragging 60 right and 40 up moves the preview's rectangle by the same amount, within 2
    // pixels, so the image follows the pointer.
    drag(200, 150, 260, 110);
    const CRect moved = preview->getViewSize();
    EXPECT_NEAR(moved.left - start.left, 60, 2);
    EXPECT_NEAR(moved.top - start.top, -40, 2);
}

TEST_F(CQVScrollViewFrame, PickerShowsAMagnifierOfTheUnconvertedPixels)
{
    // With a working profile the host would convert; turning the picker on must switch conversion
    // off, so reloading the image never reaches the host.
    host_object->working_profile = true;
    withKeys({XK_Control_L, XK_Alt_L}, XK_0);
    scroll->setColorPickerEnabled(true);
    EXPECT_EQ(frame->getCursor(), kCursorCopy);
    EXPECT_FALSE(preview->isColorConversionEnabled());
    preview->setImage(picture);
    preview->updateBitmap();
    EXPECT_EQ(host_object->conversions, 0) << "the picker reads the image as it is";

    scroll->setColorPickerPosition(CPoint(150, 100));
    auto image = widgets_test::render(scroll, kWidth, kHeight);
    // The average of the 5 × 5 pixels around the picker is the image's colour there.
    const rgba under = pixel(image, 150, 100);
    const CColor average = scroll->getAverageColor();
    EXPECT_NEAR(average.red, under.r, 3);
    EXPECT_NEAR(average.green, under.g, 3);
    EXPECT_EQ(average.alpha, 255);
    // The box sits right of and below the point, filled with the average.
    EXPECT_EQ(pixel(image, 150 + 20 + 37, 100 + 20 + 4), (rgba{average.red, average.green, average.blue, 255}));
    EXPECT_TRUE(widgets_test::matches_reference(image, "scroll_magnifier"));

    // Near the right and bottom edges the box moves to the other side.
    scroll->setColorPickerPosition(CPoint(-1, -1));
    // At (360, 260) the box is drawn above and left instead, so its sample moves to (323, 190).
    scroll->setColorPickerPosition(CPoint(360, 260));
    image = widgets_test::render(scroll, kWidth, kHeight);
    const CColor corner = scroll->getAverageColor();
    EXPECT_EQ(pixel(image, 360 - 74 + 37, 260 - 74 + 4), (rgba{corner.red, corner.green, corner.blue, 255}));

    scroll->setColorPickerEnabled(false);
    EXPECT_EQ(frame->getCursor(), kCursorDefault);
    EXPECT_TRUE(preview->isColorConversionEnabled());
}

} // namespace

/*
 * Exercises the editor's buttons in two ways. Offscreen renders of the toolbar and rounded grey
 * buttons in their states are compared against reference images. Real pointer input is sent
 * through XTest to buttons in a frame on a native window. Rendering goes through render, which
 * paints a fixed dark background first, and red_column finds where a pure red test icon lands. The
 * click tests record every listener call, so the order of values and the begin and end counts can
 * be checked after each synthetic press and release.
 */
#include "CQVButton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "CQVBitmap.h"
#include "platform/native_window.h"
#include "reference_image.h"
#include "shared/ui/window.h"
#include "test_display.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/coffscreencontext.h"

// After gtest and the toolkit: Xlib's macros clash with them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace VSTGUI;

std::filesystem::path reference(const char* name)
{
    return std::filesystem::path(TONVANE_UI_REFERENCE_DIR) / name;
}

struct recording_listener : IControlListener {
    // Records values in call order, so a kick click can be checked as 1 then 0.
    void valueChanged(CControl* control) override { values.push_back(control->getValue()); }
    void controlBeginEdit(CControl*) override { ++begins; }
    void controlEndEdit(CControl*) override { ++ends; }
    std::vector<float> values;
    int begins = 0, ends = 0;
};

SharedPointer<CBitmap> render(CView* view)
{
    const CRect& r = view->getViewSize();
    // The view is drawn at its own size over an opaque 47,47,47 fill, so transparent parts of the
    // button compare against a fixed colour in the reference image.
    return renderBitmapOffscreen(CPoint(r.getWidth(), r.getHeight()), 1.0, [&](CDrawContext& c) {
        c.setFillColor(CColor(47, 47, 47, 255));
        c.drawRect(CRect(0, 0, r.getWidth(), r.getHeight()), kDrawFilled);
        view->draw(&c);
    });
}

class ButtonDrawing : public testing::Test {
protected:
    void SetUp() override { setResourcePath(TONVANE_RESOURCE_DIR); }
};

struct state_case {
    const char* reference;
    bool press, hover, on;
};

TEST_F(ButtonDrawing, ToolbarButtonShowsBackgroundHalfAndIconCell)
{
    // Each state gets a fresh button: hover and press are set through the mouse handlers, and on
    // is set through the value.
    const state_case cases[] = {{"button_save_normal.png", false, false, false},
                                {"button_save_pressed_hovered.png", true, true, false},
                                {"button_save_on.png", false, false, true}};
    for (const auto& c : cases) {
        // button.png is the background, and save.png, loaded at factor 2, is the icon drawn over
        // it.
        auto button = makeOwned<qv1::CQVButton>(CRect(0, 0, 23, 22), nullptr, -1, CTextButton::kKickStyle, "button.png");
        button->setIcon(makeOwned<qv1::CQVBitmap>(CResourceDescription("save.png"), 2));
        CPoint inside(10, 10);
        if (c.hover)
            button->onMouseEntered(inside, kLButton);
        if (c.press)
            button->onMouseDown(inside, kLButton);
        if (c.on)
            button->setValue(1.f);
        EXPECT_TRUE(test_images::matches_reference(render(button), reference(c.reference)));
    }
}

TEST_F(ButtonDrawing, RoundedGreyButtonPillTitleAndRightIcon)
{
    auto button = makeOwned<qv1::CQVRoundedGreyButton>(CRect(0, 0, 432, 25), nullptr, 7, "Analyze",
                                                      CTextButton::kKickStyle);
    // The radius is half the 25-point height.
    EXPECT_EQ(button->round_radius, 12.5);
    EXPECT_TRUE(test_images::matches_reference(render(button), reference("grey_button_normal.png")));

    CPoint inside(100, 10);
    // Hover is entered with no mouse button held and the press follows, so the second image shows
    // both states together with the right icon.
    button->onMouseEntered(inside, 0);
    button->onMouseDown(inside, kLButton);
    button->setRightIcon(makeOwned<qv1::CQVBitmap>(CResourceDescription("histogram_check.png"), 2), 0.6f);
    EXPECT_TRUE(test_images::matches_reference(render(button), reference("grey_button_pressed_hovered_check.png")));
}

// Left edge of the first column holding an opaque pure-red pixel, -1 if none.
int red_column(CBitmap* bitmap)
{
    // Without pixel access the scan reports -1, the same as finding no red.
    auto* access = CBitmapPixelAccess::create(bitmap);
    if (!access)
        return -1;
    int found = -1;
    // Columns are scanned left to right and the outer loop stops at the first hit, so the result
    // is the leftmost red column.
    for (uint32_t x = 0; x < access->getBitmapWidth() && found < 0; ++x)
        for (uint32_t y = 0; y < access->getBitmapHeight(); ++y) {
            access->setPosition(x, y);
            CColor c;
            access->getColor(c);
            // The thresholds allow for antialiased edges while excluding the black button paint.
            if (c.red > 240 && c.green < 20 && c.blue < 20) {
                found = static_cast<int>(x);
                break;
            }
        }
    access->forget();
    return found;
}

TEST_F(ButtonDrawing, RightIconFollowsTheTitleOrIsPinnedToTheRightEdge)
{
    auto icon_of_width = [](double w) {
        return renderBitmapOffscreen(CPoint(w, 10), 1.0, [&](CDrawContext& c) {
            c.setFillColor(CColor(255, 0, 0, 255));
            c.drawRect(CRect(0, 0, w, 10), kDrawFilled);
        });
    };
    auto button = makeOwned<qv1::CQVRoundedGreyButton>(CRect(0, 0, 200, 25), nullptr, 1, "Analyze",
                                                      CTextButton::kKickStyle);
    // Fill, pressed fill and frame are all black, so the only red pixels come from the icon.
    button->fill_color = button->pressed_fill_color = button->frame_color = CColor(0, 0, 0, 255);
    CCoord title_width = 0;
    // The title is measured in kNormalFontBig on a throwaway offscreen context, giving the width
    // the button's layout is expected to use.
    renderBitmapOffscreen(CPoint(10, 10), 1.0, [&](CDrawContext& c) {
        c.setFont(kNormalFontBig);
        title_width = c.getStringWidth("Analyze");
    });
    ASSERT_GT(title_width, 0);
    // The title is centred: a 60-point title starts at 70 and ends at 130, so a small icon is
    // expected at 135, five points later, within one pixel.
    const double title_end = (200 - title_width) / 2 + title_width;

    button->setRightIcon(icon_of_width(10), 1.f);
    EXPECT_NEAR(red_column(render(button)), title_end + 5, 1.0);

    button->setRightIcon(icon_of_width(150), 1.f);
    // A 150-point icon cannot fit after the title, so it is pinned with its right edge on the
    // button's right edge: 200 - 150 = 50.
    EXPECT_EQ(red_column(render(button)), 50);
}

TEST(ButtonValue, OnFollowsTheValueStrictlyAboveOneHalf)
{
    auto button = makeOwned<qv1::CQVButton>(CRect(0, 0, 23, 22), nullptr, -1, CTextButton::kOnOffStyle, nullptr);
    button->setValue(0.7f);
    EXPECT_TRUE(button->isOn());
    button->setValue(0.5f);
    // 0.5 itself is not on; only values strictly above one half are.
    EXPECT_FALSE(button->isOn());
    button->setValue(3.f);  // kept unclamped until drawn
    EXPECT_EQ(button->getValue(), 3.f);
    EXPECT_TRUE(button->isOn());
}

TEST(ButtonValue, TitleColourIsOurOwn)
{
    auto button = makeOwned<qv1::CQVRoundedGreyButton>(CRect(0, 0, 100, 20), nullptr, 1, "x", CTextButton::kKickStyle);
    const CColor toolkit_colour = button->getTextColor();
    button->setTextColor(CColor(1, 2, 3, 255));
    EXPECT_EQ(button->text_color, CColor(1, 2, 3, 255));
    // The button keeps its own text colour in text_color and leaves the toolkit's colour as it
    // was.
    EXPECT_EQ(button->getTextColor(), toolkit_colour);
}

// Buttons in a frame on a real window, driven with real pointer events.
class ButtonClicks : public testing::Test {
protected:
    void SetUp() override
    {
        // Without a display SetUp returns before creating anything, and TearDown then finds null
        // members.
        if (!test_support::require_display())
            return;
        setResourcePath(TONVANE_RESOURCE_DIR);
        // One 1920 x 1080 monitor, so the window at 100,100 lies wholly on screen.
        test_support::set_monitors({{0, 0, 1920, 1080}});
        window = platform::native_window::create({100, 100, 300, 200}, "buttons", 0);
        ASSERT_TRUE(window);
        frame = new CFrame(CRect(0, 0, 300, 200), nullptr);
        ASSERT_TRUE(frame->open(qv1::window_pointer_of(window->handle())));
        // In frame coordinates the kick covers 10..33 x 10..32, the on-off 50..73 x 10..32 and the
        // grey 10..210 x 100..125; all report to one listener with tags 1, 2 and 3.
        kick = new qv1::CQVButton(CRect(10, 10, 33, 32), &listener, 1, CTextButton::kKickStyle, "button.png");
        onoff = new qv1::CQVButton(CRect(50, 10, 73, 32), &listener, 2, CTextButton::kOnOffStyle, "button.png");
        grey = new qv1::CQVRoundedGreyButton(CRect(10, 100, 210, 125), &listener, 3, "Analyze",
                                             CTextButton::kKickStyle);
        frame->addView(kick);
        frame->addView(onoff);
        frame->addView(grey);
        // A second connection acts as the user, separate from the one the frame's window uses.
        user = XOpenDisplay(nullptr);
        settle();
    }
    void TearDown() override
    {
        // The frame is closed here, before the window member is destroyed along with the fixture.
        if (frame)
            frame->close();
        if (user)
            XCloseDisplay(user);
    }

    // Called after XSync on the user's connection: the server has taken the
    // fake input, so its events are already on their way to the frame.
    void settle() { test_support::pump_for(60); }
    void move_to(double x, double y)
    {
        // The window's origin is 100,100 on screen, so frame point 20,20 becomes screen point
        // 120,120.
        XTestFakeMotionEvent(user, -1, 100 + static_cast<int>(x), 100 + static_cast<int>(y), 0);
        XSync(user, False);
        settle();
    }
    void button(unsigned number, bool down)
    {
        XTestFakeButtonEvent(user, number, down, 0);
        XSync(user, False);
        settle();
    }

    std::unique_ptr<platform::native_window> window;
    CFrame* frame = nullptr;
    qv1::CQVButton* kick = nullptr;
    qv1::CQVButton* onoff = nullptr;
    qv1::CQVRoundedGreyButton* grey = nullptr;
    recording_listener listener;
    Display* user = nullptr;
};

TEST_F(ButtonClicks, KickClickReleasedInsideTellsMaximumThenMinimum)
{
    move_to(20, 20);
    button(1, true);
    EXPECT_TRUE(kick->isPressed());
    // During the press the value is still the old 0, so isOn stays false until release.
    EXPECT_FALSE(kick->isOn());  // the icon shows the value from before the press
    EXPECT_TRUE(listener.values.empty());
    button(1, false);
    EXPECT_FALSE(kick->isPressed());
    // A kick released inside reports the maximum and then returns to the minimum.
    EXPECT_EQ(listener.values, (std::vector<float>{1.f, 0.f}));
    EXPECT_EQ(kick->getValue(), 0.f);
    EXPECT_FALSE(kick->isOn());
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
}

TEST_F(ButtonClicks, KickPressReleasedOutsideTellsNothing)
{
    move_to(20, 20);
    button(1, true);
    move_to(150, 60);
    button(1, false);
    EXPECT_TRUE(listener.values.empty());
    EXPECT_EQ(kick->getValue(), 0.f);
    // Releasing outside still ends the edit, though no value is reported.
    EXPECT_EQ(listener.ends, 1);
}

TEST_F(ButtonClicks, OnOffClickTogglesOnceEachTime)
{
    move_to(60, 20);
    button(1, true);
    button(1, false);
    // Each full click flips the value once, first to 1 and then back to 0.
    EXPECT_EQ(listener.values, std::vector<float>{1.f});
    EXPECT_TRUE(onoff->isOn());
    button(1, true);
    button(1, false);
    EXPECT_EQ(listener.values, (std::vector<float>{1.f, 0.f}));
    EXPECT_FALSE(onoff->isOn());
}

TEST_F(ButtonClicks, OtherButtonsThanTheLeftAreNotHandled)
{
    move_to(20, 20);
    // Button 3 is the right button on X; it must not press the button, report a value or begin an
    // edit.
    button(3, true);
    button(3, false);
    EXPECT_FALSE(kick->isPressed());
    EXPECT_TRUE(listener.values.empty());
    EXPECT_EQ(listener.begins, 0);
}

TEST_F(ButtonClicks, HoverFollowsThePointer)
{
    // 100,110 lies inside the grey button and outside the kick; 250,180 lies outside every button.
    move_to(100, 110);
    EXPECT_TRUE(grey->isHovered());
    EXPECT_FALSE(kick->isHovered());
    move_to(250, 180);
    EXPECT_FALSE(grey->isHovered());
}

} // namespace

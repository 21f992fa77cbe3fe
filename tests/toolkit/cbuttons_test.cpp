/*
 * Drives a text button through FrameHost's window with moves, presses and clicks.
 * RecordingListener logs the values it was told about and the edit begins and ends. Kick buttons
 * must notify 1 then 0 only when released inside, and on/off buttons toggle once per click. A
 * hidden or mouse-disabled button must get nothing, and Return kicks the button inside one edit.
 */
#include "x11_test_host.h"

using namespace VSTGUI;
using toolkit_test::FrameHost;
using toolkit_test::RecordingListener;

namespace {

class ButtonInWindow : public FrameHost {
protected:
    CTextButton* addButton(CTextButton::Style style)
    {
        // The rect is 100–200 × 100–130, so every click at (150, 115) hits its centre.
        auto* b = new CTextButton(CRect(100, 100, 200, 130), &listener, 3, "Analyze", style);
        frame->addView(b);
        return b;
    }
    RecordingListener listener;
};

TEST_F(ButtonInWindow, KickClickReleasedInsideNotifiesMaxThenMin)
{
    auto* button = addButton(CTextButton::kKickStyle);
    openFrame();
    moveTo(150, 115);
    press();
    // While held, the value reads 1 but nothing has been sent yet; both values go out on release.
    EXPECT_EQ(button->getValue(), 1.f);  // highlighted while held, not yet notified
    EXPECT_TRUE(listener.values.empty());
    release();
    EXPECT_EQ(listener.values, (std::vector<float>{1.f, 0.f}));
    EXPECT_EQ(button->getValue(), 0.f);
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
}

TEST_F(ButtonInWindow, KickPressReleasedOutsideNotifiesNothing)
{
    auto* button = addButton(CTextButton::kKickStyle);
    openFrame();
    moveTo(150, 115);
    press();
    moveTo(300, 200);
    // Leaving the button drops the value to 0, and release then sends no value. The edit still
    // opens and closes once.
    EXPECT_EQ(button->getValue(), 0.f);
    release();
    EXPECT_TRUE(listener.values.empty());
    EXPECT_EQ(button->getValue(), 0.f);
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
}

TEST_F(ButtonInWindow, OnOffClickTogglesAndNotifiesOnce)
{
    auto* button = addButton(CTextButton::kOnOffStyle);
    openFrame();
    click(150, 115);
    EXPECT_EQ(listener.values, (std::vector<float>{1.f}));
    click(150, 115);
    EXPECT_EQ(listener.values, (std::vector<float>{1.f, 0.f}));
    EXPECT_EQ(button->getValue(), 0.f);
}

TEST_F(ButtonInWindow, HiddenAndMouseDisabledButtonsReceiveNoClicks)
{
    auto* button = addButton(CTextButton::kKickStyle);
    openFrame();
    // Each state is set on its own, so either one alone must stop the click.
    button->setVisible(false);
    click(150, 115);
    button->setVisible(true);
    button->setMouseEnabled(false);
    click(150, 115);
    EXPECT_TRUE(listener.values.empty());
    EXPECT_EQ(listener.begins, 0);
}

TEST(CTextButtonKeys, ReturnKicksTwiceInsideOneEdit)
{
    RecordingListener listener;
    auto button = owned(new CTextButton(CRect(0, 0, 50, 20), &listener, 1, "x"));
    VstKeyCode ret{0, VKEY_RETURN, 0};
    // Return is consumed (1) and sends 1 then 0 inside one begin/end pair.
    EXPECT_EQ(button->onKeyDown(ret), 1);
    EXPECT_EQ(listener.values, (std::vector<float>{1.f, 0.f}));
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
}

} // namespace

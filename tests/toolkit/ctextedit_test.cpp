/*
 * Checks CTextEdit editing in a real X11 window. A click opens an edit with the whole text
 * selected, and keystrokes change only the edit text. Return, Escape or a click on another view
 * ends the edit. The listener must see exactly one value per committed edit and none for Escape or
 * setText. A last test without a window checks how setValue formats the value as text.
 */
#include "x11_test_host.h"

using namespace VSTGUI;
using toolkit_test::FrameHost;
using toolkit_test::RecordingListener;

namespace {

class TextEditInWindow : public FrameHost {
protected:
    void populate() override
    {
        edit = new CTextEdit(CRect(20, 20, 220, 44), &listener, 5, "Preset:");
        edit->setHoriAlign(kLeftText);
        frame->addView(edit);
        other = new CTextButton(CRect(20, 100, 120, 130), nullptr, 1, "other");
        frame->addView(other);
        openFrame();
    }
    RecordingListener listener;
    CTextEdit* edit = nullptr;
    CTextButton* other = nullptr;
};

TEST_F(TextEditInWindow, ClickSelectsAllTypingReplacesReturnCommitsOnce)
{
    // The whole text is selected, so typing replaces "Preset:".
    click(100, 32);
    ASSERT_TRUE(edit->isEditing());
    EXPECT_EQ(frame->getFocusView(), edit);
    type("My Look");
    EXPECT_EQ(edit->getEditText(), "My Look");
    EXPECT_EQ(edit->getText(), "Preset:");  // nothing committed yet
    // Two backspaces cut "My Look" to "My Lo", and "ok 2" completes "My Look 2".
    tap(XK_BackSpace);
    tap(XK_BackSpace);
    type("ok 2");
    tap(XK_Return);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_TRUE(edit->bWasReturnPressed);
    EXPECT_EQ(edit->getText(), "My Look 2");
    EXPECT_EQ(listener.values.size(), 1u);
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
}

TEST_F(TextEditInWindow, EscapeRestoresAndAClickElsewhereCommits)
{
    click(100, 32);
    type("abc");
    tap(XK_Escape);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(edit->getText(), "Preset:");
    EXPECT_TRUE(listener.values.empty());

    click(100, 32);
    // End moves past "Preset:", typing x gives "Preset:x", and the two lefts put the cursor before
    // ':'.
    tap(XK_End);
    type("x");
    tap(XK_Left);
    tap(XK_Left);
    tap(XK_Delete);  // removes ':'
    // Clicking the button ends the edit and commits it, just as Return does.
    click(70, 115);  // on the button
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(edit->getText(), "Presetx");
    EXPECT_EQ(listener.values.size(), 1u);
}

TEST(CTextEditText, SetTextDoesNotNotifyAndValueFormatsWithPrecision)
{
    RecordingListener listener;
    auto edit = owned(new CTextEdit(CRect(0, 0, 100, 20), &listener, 1, "x"));
    edit->setText("Preset:");
    EXPECT_EQ(edit->getText(), "Preset:");
    EXPECT_TRUE(listener.values.empty());
    // The maximum is raised so that 12.345 is not clamped; the text shows it rounded to two
    // decimals.
    edit->setMax(100);
    edit->setValue(12.345f);
    EXPECT_EQ(edit->getText(), "12.35");
}

} // namespace

/*
 * Drives the platform alert dialog on a real X display and checks how it answers. Inputs are keys
 * and clicks sent through XTest, a responder that answers in place of a user, the window hints
 * that make it modal over a parent, text in a non-UTF-8 encoding and a missing display. Each test
 * installs an observer that the dialog calls once it is shown. The observer performs the user's
 * action, and alert_box's boolean result is the answer checked afterwards. TearDown clears the
 * observer so it cannot run in a later test.
 */
#include "platform/alert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

#include "platform/screens.h"
#include "shared/iutils.h"
#include "test_display.h"
#include "window_image.h"

#include <cairo.h>

// After gtest: Xlib's macros clash with it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using platform::alert_answer;
using platform::alert_request;

// Real input, sent through the XTest extension on a connection of our own.
class fake_user {
public:
    // A connection of its own, so the fake input is sent independently of the dialog's connection.
    fake_user() : d_(XOpenDisplay(nullptr)) {}
    ~fake_user()
    {
        if (d_)
            XCloseDisplay(d_);
    }
    void key(KeySym sym)
    {
        // Press and release are sent back to back; XFlush only sends them and does not wait for
        // the server to process them.
        const KeyCode code = XKeysymToKeycode(d_, sym);
        XTestFakeKeyEvent(d_, code, True, 0);
        XTestFakeKeyEvent(d_, code, False, 0);
        XFlush(d_);
    }
    void press_at(int x, int y)
    {
        // Screen -1 means the pointer's current screen; the pointer moves there before the button
        // goes down.
        XTestFakeMotionEvent(d_, -1, x, y, 0);
        XTestFakeButtonEvent(d_, 1, True, 0);
        XFlush(d_);
    }
    void release_at(int x, int y)
    {
        XTestFakeMotionEvent(d_, -1, x, y, 0);
        XTestFakeButtonEvent(d_, 1, False, 0);
        XFlush(d_);
    }
    void click_at(int x, int y)
    {
        press_at(x, y);
        release_at(x, y);
    }

private:
    Display* d_;
};

// Button centres: buttons stand bottom right, 20 points in, 88 wide for short
// labels, the default button rightmost.
struct button_centres {
    int default_x, alternate_x, y;
};
button_centres centres(unsigned long dialog)
{
    platform::screen_rect f;
    EXPECT_TRUE(platform::window_frame(dialog, f));
    // The default centre lies the 20-point margin plus half of 88 in from the right edge. The
    // alternate lies one 88 button and a 10-point gap further left. y is 20 above the bottom plus
    // half a 28-point button. For a frame at x 500 with width 400, the default centre is at 836
    // and the alternate at 738.
    return {f.x + f.width - 20 - 44, f.x + f.width - 20 - 88 - 10 - 44, f.y + f.height - 20 - 14};
}

class AlertDialog : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test_support::require_display())
            return;
        test_support::set_monitors({{0, 0, 1920, 1080}});
    }
    void TearDown() override { platform::set_alert_shown_observer({}); }

    // Runs the alert while act drives the shown dialog like a user.
    bool run(const std::string& default_button, const std::string& alternate_button,
             std::function<void(unsigned long)> act)
    {
        // The observer captures act by reference; it only runs during the alert_box call below,
        // while act is still alive.
        platform::set_alert_shown_observer([&](platform::native_handle dialog) {
            shown = dialog;
            act(dialog);
        });
        return qv1::iutils::get_instance()->alert_box(nullptr, "Tonvane", "Delete the preset \"%@ {en:x}\"?",
                                                      default_button, alternate_button);
    }

    unsigned long shown = 0;
    fake_user user;
};

struct input_case {
    const char* what;
    bool two_buttons;
    std::function<void(fake_user&, unsigned long)> act;
    bool expected;
};

std::ostream& operator<<(std::ostream& out, const input_case& c)
{
    return out << c.what;
}

class AlertInput : public AlertDialog, public testing::WithParamInterface<input_case> {};

TEST_P(AlertInput, AnswersAsTheUserChose)
{
    const auto& c = GetParam();
    // The default label is empty, and the second button, Cancel, exists only in the two-button
    // cases.
    const bool answer = run("", c.two_buttons ? "Cancel" : "", [&](unsigned long d) { c.act(user, d); });
    EXPECT_NE(shown, 0u);
    EXPECT_EQ(answer, c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlertInput,
    testing::Values(
        input_case{"Enter", true, [](fake_user& u, unsigned long) { u.key(XK_Return); }, true},
        input_case{"keypad Enter", true, [](fake_user& u, unsigned long) { u.key(XK_KP_Enter); }, true},
        input_case{"Escape", true, [](fake_user& u, unsigned long) { u.key(XK_Escape); }, false},
        input_case{"Escape with one button", false, [](fake_user& u, unsigned long) { u.key(XK_Escape); }, true},
        input_case{"click default", true,
                   [](fake_user& u, unsigned long d) {
                       const auto c = centres(d);
                       u.click_at(c.default_x, c.y);
                   },
                   true},
        input_case{"click alternate", true,
                   [](fake_user& u, unsigned long d) {
                       const auto c = centres(d);
                       u.click_at(c.alternate_x, c.y);
                   },
                   false},
        input_case{"press on default, release away, then Escape", true,
                   [](fake_user& u, unsigned long d) {
                       const auto c = centres(d);
                       u.press_at(c.default_x, c.y);
                       // Releasing 60 points above the button must not count as a click, so only
                       // the following Escape decides, and it cancels.
                       u.release_at(c.default_x, c.y - 60);
                       u.key(XK_Escape);
                   },
                   false}));

TEST_F(AlertDialog, IsAModalDialogAboveItsParent)
{
    Display* d = static_cast<Display*>(platform::x11_display());
    // The parent is made on the same display connection the alert uses, so its window id is valid
    // for the dialog.
    const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 100, 400, 300, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);
    Window transient_for = 0;
    bool modal = false;
    platform::set_alert_shown_observer([&](platform::native_handle dialog) {
        XGetTransientForHint(d, dialog, &transient_for);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads up to eight atoms of _NET_WM_STATE; modal is set only when the sole state is the
        // modal one.
        if (XGetWindowProperty(d, dialog, XInternAtom(d, "_NET_WM_STATE", False), 0, 8, False, XA_ATOM, &type,
                               &format, &count, &after, &data) == Success && data) {
            modal = count == 1 && reinterpret_cast<Atom*>(data)[0] == XInternAtom(d, "_NET_WM_STATE_MODAL", False);
            XFree(data);
        }
        // Return answers the dialog so that alert_box can return.
        user.key(XK_Return);
    });
    // The four-argument form names only the alternate button, Cancel; Return still picks the
    // default, so the result is true.
    EXPECT_TRUE(qv1::iutils::get_instance()->alert_box(reinterpret_cast<void*>(parent), "T", "M", "Cancel"));
    EXPECT_EQ(transient_for, parent);
    EXPECT_TRUE(modal);
    XDestroyWindow(d, parent);
}

TEST_F(AlertDialog, ResponderAnswersInsteadOfTheUser)
{
    alert_request seen;
    // The responder answers every alert without showing anything; the previous responder it
    // returns is put back at the end.
    auto previous = platform::set_alert_responder([&](const alert_request& r) {
        seen = r;
        return alert_answer::alternate_button;
    });
    // The four-argument form: the given button is the alternate one.
    EXPECT_FALSE(qv1::iutils::get_instance()->alert_box(nullptr, "Tonvane", "Sure?", "Cancel"));
    EXPECT_EQ(seen.title, "Tonvane");
    EXPECT_EQ(seen.message, "Sure?");
    EXPECT_EQ(seen.default_button, "");
    EXPECT_EQ(seen.alternate_button, "Cancel");

    // A default-button answer makes alert_box return true, even with an empty button label.
    platform::set_alert_responder([](const alert_request&) { return alert_answer::default_button; });
    EXPECT_TRUE(qv1::iutils::get_instance()->alert_box(nullptr, "Tonvane", "Saved.", ""));
    platform::set_alert_responder(previous);
}

// A message holding a name from the file system in another encoding (a
// Latin-1 "Café"): the dialog still shows its texts and both buttons, as it
// does for the same text in UTF-8, and Escape still cancels.
TEST_F(AlertDialog, TextThatIsNotUtf8StillShowsTextAndButtons)
{
    Display* d = static_cast<Display*>(platform::x11_display());
    struct counts {
        int text = 0;    // light pixels above the buttons
        int button = 0;  // the default button's blue
    };
    auto shown_with = [&](const std::string& name) {
        counts seen;
        platform::set_alert_shown_observer([&](platform::native_handle dialog) {
            XSync(d, False);
            cairo_surface_t* image = test_images::window_image(d, dialog);
            ASSERT_NE(image, nullptr);
            cairo_surface_flush(image);
            const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
            const int stride = cairo_image_surface_get_stride(image);
            const unsigned char* data = cairo_image_surface_get_data(image);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const unsigned char* p = data + y * stride + x * 4;  // B, G, R, A
                    // The bottom 48 rows are the 20-point margin and the 28-point button row.
                    // Light pixels above them count as text, and strongly blue pixels within them
                    // count as the default button.
                    if (y < h - 20 - 28 && p[0] > 150 && p[1] > 150 && p[2] > 150)
                        ++seen.text;
                    if (y >= h - 20 - 28 && p[0] > 200 && p[2] < 120)
                        ++seen.button;
                }
            cairo_surface_destroy(image);
            // Escape cancels, so every alert_box call in this test returns false.
            user.key(XK_Escape);
        });
        EXPECT_FALSE(qv1::iutils::get_instance()->alert_box(
            nullptr, "Tonvane " + name, "Are you sure you want to delete the selected preset (" + name + ")?",
            "Cancel"));
        return seen;
    };
    const counts latin1 = shown_with("Caf\xE9");
    const counts utf8 = shown_with("Caf\xC3\xA9");
    EXPECT_GT(utf8.text, 100);
    EXPECT_GT(utf8.button, 100);
    // The Latin-1 dialog must reach more than half of the UTF-8 counts, showing it still draws
    // text and its default button.
    EXPECT_GT(latin1.text, utf8.text / 2);
    EXPECT_GT(latin1.button, utf8.button / 2);
}

TEST(AlertNoDisplay, FailsWithoutCrashing)
{
    // EXPECT_EXIT runs the block in a child process, so unsetting DISPLAY does not affect other
    // tests; exit code 0 means alert_box returned false instead of crashing.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            const bool shown = qv1::iutils::get_instance()->alert_box(nullptr, "T", "M", "OK", "Cancel");
            std::exit(shown ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

// The host application's key window: which of the windows on the display a
// plug-in takes as its host's, with the focus in each of the places it can be.

#include "platform/host_window.h"

#include <gtest/gtest.h>

#include <memory>

#include "test_display.h"

// After gtest: Xlib's macros clash with it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

namespace {

Display* display() { return static_cast<Display*>(platform::x11_display()); }

// A window as applications make them: top-level unless given a parent,
// declared as this process's unless it stands for another program's, shown.
struct test_window {
    Window id = None;

    struct options {
        Window parent = None;
        bool ours = true;
        bool override_redirect = false;
        Window transient_for = None;
        bool mapped = true;
    };

    explicit test_window(const options& o)
    {
        Display* d = display();
        XSetWindowAttributes attributes{};
        attributes.override_redirect = o.override_redirect ? True : False;
        id = XCreateWindow(d, o.parent != None ? o.parent : DefaultRootWindow(d), 10, 10, 200, 100, 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        if (o.ours) {
            const unsigned long pid = static_cast<unsigned long>(::getpid());
            XChangeProperty(d, id, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&pid), 1);
        }
        if (o.transient_for != None)
            XSetTransientForHint(d, id, o.transient_for);
        if (o.mapped)
            XMapRaised(d, id);
        XSync(d, False);
    }
    ~test_window()
    {
        XDestroyWindow(display(), id);
        XSync(display(), False);
    }
    test_window(const test_window&) = delete;
    test_window& operator=(const test_window&) = delete;

    void focus() const { focus_on(id); }
    static void focus_on(Window window)
    {
        XSetInputFocus(display(), window, RevertToParent, CurrentTime);
        XSync(display(), False);
    }
};

std::unique_ptr<test_window> make(const test_window::options& o = {})
{
    return std::make_unique<test_window>(o);
}

class HostKeyWindow : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test_support::require_display())
            GTEST_SKIP();
    }
};

TEST_F(HostKeyWindow, IsNoneWhenOnlyOtherProgramsShowWindows)
{
    auto stranger = make({.ours = false});
    stranger->focus();
    EXPECT_EQ(platform::host_key_window(), 0u);
}

TEST_F(HostKeyWindow, IsTheFocusedWindowOfOursElseOurTopmost)
{
    auto stranger = make({.ours = false});
    auto first = make();
    auto widget = make({.parent = first->id, .ours = false});
    auto second = make();

    second->focus();
    EXPECT_EQ(platform::host_key_window(), second->id);
    // Below the second, but it has the keyboard.
    first->focus();
    EXPECT_EQ(platform::host_key_window(), first->id);
    // A widget inside it stands for its top-level window.
    widget->focus();
    EXPECT_EQ(platform::host_key_window(), first->id);

    // With the keyboard elsewhere, the topmost of ours.
    struct elsewhere {
        const char* what;
        Window focus;
    };
    for (const elsewhere& e : {elsewhere{"another program's window", stranger->id},
                               elsewhere{"the root window", DefaultRootWindow(display())},
                               elsewhere{"the pointer's window", PointerRoot}}) {
        SCOPED_TRACE(e.what);
        test_window::focus_on(e.focus);
        EXPECT_EQ(platform::host_key_window(), second->id);
    }
}

TEST_F(HostKeyWindow, LeavesOutDialogsMenusAndHiddenWindows)
{
    auto main = make();
    // Each lies above the main window, and the dialog has the keyboard.
    auto dialog = make({.transient_for = main->id});
    auto menu = make({.override_redirect = true});
    auto hidden = make({.mapped = false});
    dialog->focus();
    EXPECT_EQ(platform::host_key_window(), main->id);
    menu->focus();
    EXPECT_EQ(platform::host_key_window(), main->id);
}

TEST_F(HostKeyWindow, FindsOurWindowInsideAWindowManagersFrame)
{
    auto below = make();
    // The frame is the window manager's; the window in it is ours.
    auto frame = make({.ours = false});
    auto client = make({.parent = frame->id});
    auto stranger = make({.ours = false});
    auto widget = make({.parent = client->id, .ours = false});

    widget->focus();
    EXPECT_EQ(platform::host_key_window(), client->id);
    stranger->focus();
    EXPECT_EQ(platform::host_key_window(), client->id) << "the framed window lies above the other";
}

} // namespace

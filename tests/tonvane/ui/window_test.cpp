#include "shared/ui/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/event_loop.h"
#include "platform/native_window.h"
#include "test_display.h"

// After gtest: Xlib's macros clash with it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono;

Display* display() { return static_cast<Display*>(platform::x11_display()); }

// Content origin and size of a window in display coordinates.
platform::screen_rect geometry(unsigned long w)
{
    platform::screen_rect r;
    EXPECT_TRUE(platform::window_frame(w, r));
    return r;
}

std::vector<Atom> atom_list(unsigned long w, const char* property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    if (XGetWindowProperty(display(), w, XInternAtom(display(), property, False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success && data) {
        auto* values = reinterpret_cast<Atom*>(data);
        atoms.assign(values, values + count);
        XFree(data);
    }
    return atoms;
}

std::string utf8_title(unsigned long w)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display(), w, XInternAtom(display(), "_NET_WM_NAME", False), 0, 256, False,
                           XInternAtom(display(), "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success && data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

// The window manager's close button, sent the way a window manager sends it.
void press_close_button(unsigned long w)
{
    Display* d = XOpenDisplay(nullptr);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XCloseDisplay(d);
}

class EditorWindow : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test_support::require_display())
            return;
        ASSERT_TRUE(test_support::set_monitors({{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}));
    }

    unsigned long host_window(const platform::screen_rect& r)
    {
        const Window w = XCreateSimpleWindow(display(), DefaultRootWindow(display()), r.x, r.y, r.width,
                                             r.height, 0, 0, 0);
        XMapWindow(display(), w);
        XSync(display(), False);
        return w;
    }

    qv1::window_factory& factory = qv1::window_factory::get_instance("qv_icon");
};

TEST_F(EditorWindow, IsCentredOnTheMainScreenOneSmallerThanTheView)
{
    auto w = factory.create_window({1728, 923}, "Quorvel - Tonvane", nullptr);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->ns_window);
    EXPECT_TRUE(w->is_open());
    EXPECT_EQ(w->content_view, qv1::window_pointer_of(w->ns_window->handle()));
    EXPECT_EQ(geometry(w->ns_window->handle()), (platform::screen_rect{96, 79, 1727, 922}));
    EXPECT_EQ(utf8_title(w->ns_window->handle()), "Quorvel - Tonvane");
}

TEST_F(EditorWindow, ChildOfAHostWindowLyingHalfOnEachScreenGoesToTheLaterOne)
{
    const auto host = host_window({1420, 100, 1000, 500});
    auto w = factory.create_window({1024, 528}, "Quorvel - Tonvane", qv1::window_pointer_of(host));
    ASSERT_TRUE(w);
    const auto handle = w->ns_window->handle();
    EXPECT_EQ(geometry(handle), (platform::screen_rect{1920 + 448, 276, 1023, 527}));

    Window transient_for = 0;
    ASSERT_TRUE(XGetTransientForHint(display(), handle, &transient_for));
    EXPECT_EQ(transient_for, host);
    const auto state = atom_list(handle, "_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), XInternAtom(display(), "_NET_WM_STATE_MODAL", False)),
              state.end());
    XDestroyWindow(display(), host);
}

TEST_F(EditorWindow, ClosingTwiceIsHarmlessAndTheRecordStaysValid)
{
    auto w = factory.create_window({1024, 528}, "t", nullptr);
    ASSERT_TRUE(w);
    const auto handle = w->ns_window->handle();
    w->close();
    EXPECT_FALSE(w->is_open());
    EXPECT_FALSE(w->ns_window);
    w->close();
    EXPECT_FALSE(w->is_open());
    // The native window is gone from the server.
    XWindowAttributes attributes;
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    EXPECT_FALSE(XGetWindowAttributes(display(), handle, &attributes));
    XSetErrorHandler(previous);
}

TEST_F(EditorWindow, ModalSessionStepsTimersAndPausesEachStep)
{
    auto w = factory.create_window({1024, 528}, "t", nullptr);
    ASSERT_TRUE(w);
    w->begin_modal();
    EXPECT_TRUE(w->is_modal());
    EXPECT_EQ(platform::modal_session::current_modal_window(), w->ns_window->handle());
    // Centred on its screen.
    EXPECT_EQ(geometry(w->ns_window->handle()), (platform::screen_rect{448, 276, 1023, 527}));

    int ticks = 0;
    const auto timer = platform::add_timer(10, [&] { ++ticks; });
    const auto start = steady_clock::now();
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(w->pop_pending_messages());
    const auto elapsed = duration_cast<milliseconds>(steady_clock::now() - start).count();
    platform::remove_timer(timer);
    EXPECT_GE(elapsed, 8 * 25);
    EXPECT_GE(ticks, 4);
    EXPECT_TRUE(w->is_modal());

    w->end_modal();
    EXPECT_FALSE(w->is_modal());
    EXPECT_EQ(platform::modal_session::current_modal_window(), 0u);
    w->end_modal();
}

TEST_F(EditorWindow, TheCloseButtonEndsTheSession)
{
    auto w = factory.create_window({1024, 528}, "t", nullptr);
    ASSERT_TRUE(w);
    w->begin_modal();
    press_close_button(w->ns_window->handle());
    for (int i = 0; i < 40 && w->is_modal(); ++i)
        w->pop_pending_messages();
    EXPECT_FALSE(w->is_modal());
    EXPECT_FALSE(w->is_open());
    EXPECT_TRUE(w->ns_window->close_requested());
}

TEST_F(EditorWindow, AStoppedSessionIsEndedByTheNextStep)
{
    auto w = factory.create_window({1024, 528}, "t", nullptr);
    ASSERT_TRUE(w);
    w->begin_modal();
    w->modal_session->stop();
    w->pop_pending_messages();
    EXPECT_FALSE(w->is_modal());
    EXPECT_TRUE(w->is_open());
}

TEST(EditorWindowNoDisplay, FactoryAnswersNull)
{
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            auto w = qv1::window_factory::get_instance("qv_icon").create_window({1024, 528}, "t", nullptr);
            std::exit(w ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

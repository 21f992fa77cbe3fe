/*
 * Runs the editor window factory against a live X display with two side-by-side 1920×1080
 * monitors. It checks placement, title, parent hints, closing, and the modal session that
 * pop_pending_messages steps. Raw Xlib helpers read window properties back from the server. A
 * second X connection stands in for other clients and for real user input through XTest. That way
 * the server's own view of the windows is what gets checked, not the window object's state.
 */
#include "shared/ui/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/alert.h"
#include "platform/event_loop.h"
#include "platform/native_window.h"
#include "platform/window_messages.h"
#include "test_display.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/cbuttons.h"
#include "vstgui/lib/controls/coptionmenu.h"
#include "vstgui/lib/cfont.h"

// After gtest: Xlib's macros clash with it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono;

// The library's own connection, so the properties read here are those its windows were given.
Display* display() { return static_cast<Display*>(platform::x11_display()); }

// Content origin and size of a window in display coordinates.
platform::screen_rect geometry(unsigned long w)
{
    // The rect is default-constructed if window_frame fails, and the failure is reported without
    // stopping the test.
    platform::screen_rect r;
    EXPECT_TRUE(platform::window_frame(w, r));
    return r;
}

// Reads at most 64 atoms of an ATOM-typed property. It returns an empty list when the property is
// absent or the read fails, and frees the server's buffer after copying.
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

// _NET_WM_NAME read as UTF8_STRING, up to 256 long-words. It gives an empty string if the property
// is unset, which lets the title check fail cleanly.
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

// Fixture for every test that needs a display; it returns early without monitors when
// require_display declines.
class EditorWindow : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test_support::require_display())
            return;
        // Two monitors side by side; the placement numbers in the tests below are computed from
        // these.
        ASSERT_TRUE(test_support::set_monitors({{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}));
    }

    // A bare mapped X window standing in for a plugin host. The XSync makes sure it exists on the
    // server before the editor names it as its parent.
    unsigned long host_window(const platform::screen_rect& r)
    {
        const Window w = XCreateSimpleWindow(display(), DefaultRootWindow(display()), r.x, r.y, r.width,
                                             r.height, 0, 0, 0);
        XMapWindow(display(), w);
        XSync(display(), False);
        return w;
    }

    // Named by its "qv_icon" argument and taken from get_instance, rather than built per test.
    qv1::window_factory& factory = qv1::window_factory::get_instance("qv_icon");
};

TEST_F(EditorWindow, IsCentredOnTheMainScreenOneSmallerThanTheView)
{
    // Requested at 1728×923 but framed at 1727×922, one pixel smaller in each direction. The
    // origin is the centre of the first monitor, rounded down: (1920 − 1727) / 2 = 96 and (1080 −
    // 922) / 2 = 79.
    auto w = factory.create_window({1728, 923}, "Quorvel - Tonvane", nullptr);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->ns_window);
    EXPECT_TRUE(w->is_open());
    // The content view must map back from the native handle through window_pointer_of.
    EXPECT_EQ(w->content_view, qv1::window_pointer_of(w->ns_window->handle()));
    EXPECT_EQ(geometry(w->ns_window->handle()), (platform::screen_rect{96, 79, 1727, 922}));
    EXPECT_EQ(utf8_title(w->ns_window->handle()), "Quorvel - Tonvane");
}

// The host spans 1420–2420, so exactly 500 px lies on each monitor and the tie goes to the second.
// Centred there: 1920 + (1920 − 1023) / 2 = 2368 and (1080 − 527) / 2 = 276.
TEST_F(EditorWindow, ChildOfAHostWindowLyingHalfOnEachScreenGoesToTheLaterOne)
{
    const auto host = host_window({1420, 100, 1000, 500});
    auto w = factory.create_window({1024, 528}, "Quorvel - Tonvane", qv1::window_pointer_of(host));
    ASSERT_TRUE(w);
    const auto handle = w->ns_window->handle();
    EXPECT_EQ(geometry(handle), (platform::screen_rect{1920 + 448, 276, 1023, 527}));

    Window transient_for = 0;
    // The editor is marked transient for the host and modal in _NET_WM_STATE.
    ASSERT_TRUE(XGetTransientForHint(display(), handle, &transient_for));
    EXPECT_EQ(transient_for, host);
    const auto state = atom_list(handle, "_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), XInternAtom(display(), "_NET_WM_STATE_MODAL", False)),
              state.end());
    XDestroyWindow(display(), host);
}

// close() resets ns_window, and a second close() on the same record still answers is_open() false.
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
    // Asking about a destroyed window raises an X error. The no-op handler swallows it for this
    // one call and is then replaced by the previous one.
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    EXPECT_FALSE(XGetWindowAttributes(display(), handle, &attributes));
    XSetErrorHandler(previous);
}

// Each step pumps timers. Eight steps must take at least 8 × 25 = 200 ms, and a 10 ms timer must
// fire at least four times in that span. The session stays modal throughout.
TEST_F(EditorWindow, ModalSessionStepsTimersAndPausesEachStep)
{
    auto w = factory.create_window({1024, 528}, "t", nullptr);
    ASSERT_TRUE(w);
    w->begin_modal();
    EXPECT_TRUE(w->is_modal());
    // begin_modal registers the window as the process-wide current modal window, and end_modal
    // sets it back to 0.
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
    // A second end_modal after the session has ended must be harmless.
    w->end_modal();
}

// A close request arrives as a message. The loop steps at most 40 times until the session notices
// it, and then the window is closed and close_requested records why.
TEST_F(EditorWindow, TheCloseButtonEndsTheSession)
{
    auto w = factory.create_window({1024, 528}, "t", nullptr);
    ASSERT_TRUE(w);
    w->begin_modal();
    platform::send_close_request(w->ns_window->handle());
    for (int i = 0; i < 40 && w->is_modal(); ++i)
        w->pop_pending_messages();
    EXPECT_FALSE(w->is_modal());
    EXPECT_FALSE(w->is_open());
    EXPECT_TRUE(w->ns_window->close_requested());
}

// The editor's own close button closes the window from an event that the
// session's step dispatches; a timer stands in for that event here. The step
// must not touch the window it was stepping, and the session ends after it.
TEST_F(EditorWindow, ClosedFromAnEventOfTheSessionsStepTheSessionEndsAfterIt)
{
    // The three cases differ in whether a step runs inside the timer callback and whether
    // end_modal follows the close.
    struct case_ {
        const char* name;
        bool nested_step;  // a dialog's loop steps the window first
        bool end_modal;
    };
    for (const case_& c : {case_{"close", false, false}, case_{"close and end_modal", false, true},
                           case_{"after a nested step", true, true}}) {
        SCOPED_TRACE(c.name);
        auto w = factory.create_window({1024, 528}, "t", nullptr);
        ASSERT_TRUE(w);
        w->begin_modal();
        platform::timer_id timer = 0;
        int fired = 0;
        // The timer removes itself before anything else, so it fires exactly once even if the
        // nested step pumps timers again.
        timer = platform::add_timer(1, [&] {
            platform::remove_timer(timer);
            ++fired;
            if (c.nested_step)
                w->pop_pending_messages();
            w->close();
            if (c.end_modal)
                w->end_modal();
        });
        // Due before the step, so the step's own pump fires it.
        std::this_thread::sleep_for(milliseconds(5));
        w->pop_pending_messages();
        ASSERT_EQ(fired, 1);
        EXPECT_FALSE(w->is_open());
        EXPECT_FALSE(w->ns_window);
        EXPECT_FALSE(w->is_modal());
        EXPECT_EQ(platform::modal_session::current_modal_window(), 0u);
        // Stepping and ending again after the close must be harmless no-ops, since the session has
        // already ended.
        w->pop_pending_messages();
        w->end_modal();
    }
}

// Counts every X error while installed and still passes each one on to the handler it replaced, if
// there was one.
int x_errors = 0;
XErrorHandler chained_error_handler = nullptr;
int count_x_error(Display* d, XErrorEvent* e)
{
    ++x_errors;
    return chained_error_handler ? chained_error_handler(d, e) : 0;
}

// Another client (a window manager, the host, xdotool windowclose) destroys
// the editor window and its frame: the session ends as after a close, and
// nothing of ours talks to the server about the windows that are gone.
TEST_F(EditorWindow, DestroyedByAnotherClientItEndsTheSessionAsACloseDoes)
{
    // An independent connection, so the destroy comes from another client, as a window manager's
    // would.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    auto w = factory.create_window({600, 300}, "t", nullptr);
    ASSERT_TRUE(w);
    auto* frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 599, 299), nullptr);
    ASSERT_TRUE(frame->open(w->content_view));
    w->begin_modal();
    for (int i = 0; i < 4; ++i)
        w->pop_pending_messages();
    // Flushes errors from the setup before the counter is installed, so only what follows the
    // destroy is counted.
    XSync(display(), False);
    x_errors = 0;
    chained_error_handler = XSetErrorHandler(count_x_error);

    XDestroyWindow(other, w->ns_window->handle());
    XSync(other, False);
    for (int i = 0; i < 40 && w->is_modal(); ++i)
        w->pop_pending_messages();
    EXPECT_FALSE(w->is_modal());
    EXPECT_FALSE(w->is_open());
    // ns_window survives a foreign destroy, unlike a close() of our own, so close_requested can
    // still be asked.
    ASSERT_TRUE(w->ns_window);
    EXPECT_TRUE(w->ns_window->close_requested());
    // Ending the editor as the adapters do: frame, then window.
    frame->close();
    w->close();
    w->end_modal();
    platform::pump_events(0);
    XSync(display(), False);
    XSetErrorHandler(chained_error_handler);
    EXPECT_EQ(x_errors, 0);
    XCloseDisplay(other);
}

// stop() only marks the session; the next step ends it, while the window stays open.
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

// An editor window in its modal session above a host window, each with a
// frame and a button; the editor's frame also holds a drawn option menu.
// Driven with real input (XTest) on a connection of its own.
class ModalEditorInput : public EditorWindow {
protected:
    // Counts valueChanged calls, one per click that reaches a control's listener.
    struct counting_listener : VSTGUI::IControlListener {
        void valueChanged(VSTGUI::CControl*) override { ++changes; }
        int changes = 0;
    };
    // Counts its draws while asked to.
    struct drawing_probe : VSTGUI::CView {
        using CView::CView;
        // Adds to draws only while counting is set, so draws before and after the alert are not
        // counted.
        void draw(VSTGUI::CDrawContext*) override { draws += counting ? 1 : 0; }
        bool counting = false;
        int draws = 0;
    };

    // A display that cannot take synthetic input skips these tests, after the base fixture's own
    // skip or fatal failure has been honoured.
    void SetUp() override
    {
        EditorWindow::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        if (!test_support::require_display(test_support::display_need::input))
            return;
        user = XOpenDisplay(nullptr);
        ASSERT_TRUE(user);
        // The host is a plain native window with its own frame and button. The editor is created
        // as its child, so the editor's modal session should block it.
        host = platform::native_window::create({50, 50, 300, 200}, "host", 0);
        ASSERT_TRUE(host);
        host_frame = open_frame(host->handle(), 300, 200);
        host_button = add_button(host_frame, host_clicks);

        editor = factory.create_window({600, 300}, "editor", qv1::window_pointer_of(host->handle()));
        ASSERT_TRUE(editor);
        editor_frame = open_frame(editor->ns_window->handle(), 599, 299);
        editor_button = add_button(editor_frame, editor_clicks);
        // The menu sits below the button, inside the editor frame.
        menu = new VSTGUI::COptionMenu(VSTGUI::CRect(10, 50, 70, 72), &menu_changes, 2);
        for (const char* entry : {"A", "B", "C"})
            menu->addEntry(entry);
        editor_frame->addView(menu);
        // A small probe at (300, 200) in the editor frame shows whether the frame redraws while an
        // alert is up.
        probe = new drawing_probe(VSTGUI::CRect(300, 200, 320, 220));
        editor_frame->addView(probe);
        // The session starts only after both frames are built, and settle lets the server map and
        // draw everything first.
        editor->begin_modal();
        settle();
    }
    // Ends the session before closing the frames, then releases the windows. Button 1 is released
    // in case a test left it held, which would otherwise leave the pointer grabbed.
    void TearDown() override
    {
        platform::set_alert_shown_observer({});
        if (editor)
            editor->end_modal();
        for (auto* f : {editor_frame, host_frame})
            if (f)
                f->close();
        editor.reset();
        host.reset();
        if (user) {
            XTestFakeButtonEvent(user, 1, False, 0);
            XCloseDisplay(user);
        }
    }

    static VSTGUI::CFrame* open_frame(platform::native_handle parent, int width, int height)
    {
        auto* frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, width, height), nullptr);
        EXPECT_TRUE(frame->open(qv1::window_pointer_of(parent)));
        return frame;
    }
    static VSTGUI::CTextButton* add_button(VSTGUI::CFrame* frame, counting_listener& listener)
    {
        auto* b = new VSTGUI::CTextButton(VSTGUI::CRect(10, 10, 60, 34), &listener, 1, "Press",
                                          VSTGUI::CTextButton::kOnOffStyle);
        frame->addView(b);
        return b;
    }

    // Lets the server and the pump catch up, stepping the session as the adapters do.
    void settle(int ms = 80)
    {
        XSync(user, False);
        const auto end = steady_clock::now() + milliseconds(ms);
        while (steady_clock::now() < end)
            editor->pop_pending_messages();
    }
    // Clicks at a point of a frame's window, without waiting for the pump.
    void send_click(platform::native_handle window, VSTGUI::CPoint at)
    {
        const auto origin = geometry(window);
        XTestFakeMotionEvent(user, -1, origin.x + static_cast<int>(at.x), origin.y + static_cast<int>(at.y), 0);
        XTestFakeButtonEvent(user, 1, True, 0);
        XTestFakeButtonEvent(user, 1, False, 0);
        XFlush(user);
    }
    void click(platform::native_handle window, VSTGUI::CPoint at)
    {
        send_click(window, at);
        settle();
    }
    // Both left of where the alert stands, which is centred over the editor.
    VSTGUI::CPoint button_centre() const { return {35, 22}; }
    VSTGUI::CPoint menu_centre() const { return {40, 61}; }
    // Centre of the menu's row i: rows open below the control.
    VSTGUI::CPoint row_centre(int i) const
    {
        // Rows open just below the control's bottom edge at 72, after one pixel. The row height is
        // the font size plus 8, rounded up: a 12-point font gives 20, so row 2 is centred at 73 +
        // 40 + 10 = 123.
        const double row = std::ceil(VSTGUI::kSystemFont->getSize() + 8);
        return {40, 72 + 1 + row * i + row / 2};
    }
    platform::native_handle editor_window() const { return editor->ns_window->handle(); }

    Display* user = nullptr;
    std::unique_ptr<platform::native_window> host;
    std::shared_ptr<qv1::window> editor;
    VSTGUI::CFrame* host_frame = nullptr;
    VSTGUI::CFrame* editor_frame = nullptr;
    VSTGUI::CTextButton* host_button = nullptr;
    VSTGUI::CTextButton* editor_button = nullptr;
    VSTGUI::COptionMenu* menu = nullptr;
    drawing_probe* probe = nullptr;
    counting_listener host_clicks, editor_clicks, menu_changes;
};

// The editor button takes clicks, but the host's button gets none until end_modal releases the
// host.
TEST_F(ModalEditorInput, TheSessionTakesClicksAndItsMenuWorksWhileTheHostIsBlocked)
{
    click(editor_window(), button_centre());
    EXPECT_TRUE(editor_button->getValue() > 0.5f);
    click(host->handle(), button_centre());
    EXPECT_EQ(host_clicks.changes, 0);
    EXPECT_FALSE(host_button->getValue() > 0.5f);

    // The drawn menu is an overlay inside the editor's frame.
    click(editor_window(), menu_centre());
    // Opening the popup must be checked before a row is clicked, or the row click would land on
    // nothing.
    ASSERT_TRUE(menu->isPopupOpen());
    click(editor_window(), row_centre(2));
    EXPECT_FALSE(menu->isPopupOpen());
    // Picking row 2 sets the index to 2 and notifies once.
    EXPECT_EQ(menu->getCurrentIndex(), 2);
    EXPECT_EQ(menu_changes.changes, 1);

    editor->end_modal();
    click(host->handle(), button_centre());
    EXPECT_EQ(host_clicks.changes, 1);
}

// The observer runs once the alert is on screen. It sends clicks at the editor and the host that
// must all be blocked. It starts counting the probe's draws, and schedules a Return 200 ms later
// to answer the alert.
TEST_F(ModalEditorInput, AnAlertAboveTheSessionBlocksTheFrameUntilItCloses)
{
    const int clicks_before = editor_clicks.changes;
    platform::timer_id answer = 0;
    platform::set_alert_shown_observer([&](platform::native_handle dialog) {
        // Clicks beside the alert, on the button and the menu behind it.
        send_click(editor_window(), button_centre());
        send_click(editor_window(), menu_centre());
        send_click(host->handle(), button_centre());
        probe->counting = true;
        probe->invalid();
        // Answered a little later, so the frame behind has time to redraw.
        answer = platform::add_timer(200, [&, dialog] {
            platform::remove_timer(answer);
            // Focused again: a click that got through must not keep the alert open.
            XSetInputFocus(user, dialog, RevertToParent, CurrentTime);
            XTestFakeKeyEvent(user, XKeysymToKeycode(user, XK_Return), True, 0);
            XTestFakeKeyEvent(user, XKeysymToKeycode(user, XK_Return), False, 0);
            XFlush(user);
        });
    });
    platform::alert_request request;
    request.parent = editor_window();
    request.title = "Delete the preset?";
    request.alternate_button = "Cancel";
    // Return must choose the default button, not the Cancel alternate.
    EXPECT_EQ(platform::run_alert(request), platform::alert_answer::default_button);
    probe->counting = false;
    settle();
    EXPECT_EQ(editor_clicks.changes, clicks_before);
    EXPECT_FALSE(menu->isPopupOpen());
    EXPECT_EQ(host_clicks.changes, 0);
    // The editor frame kept drawing while the alert ran, and the session is still modal
    // afterwards.
    EXPECT_GT(probe->draws, 0);  // the frame behind went on drawing
    EXPECT_TRUE(editor->is_modal());

    // Back in the session: the frame takes clicks again, the host still does not.
    click(editor_window(), button_centre());
    EXPECT_EQ(editor_clicks.changes, clicks_before + 1);
    click(host->handle(), button_centre());
    EXPECT_EQ(host_clicks.changes, 0);
}

// Runs in a child process with DISPLAY unset. The factory must return null instead of failing, and
// exit code 0 means it did.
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

/*
 * Checks the X11 event loop of the platform layer. It covers timers fired from pump_events,
 * per-window event handlers found through a window's ancestors, the modal window stack that
 * filters user input, and logging of exceptions thrown from callbacks. Tests that need a server
 * share EventLoopWindows, which creates a parent window with one child. ModalInput adds a separate
 * top-level window and a barrier for waiting on earlier events. Tests remove the timers and
 * handlers they add, because the platform functions keep them beyond a single test; captured_log
 * redirects the log sink for one test.
 */
#include "platform/event_loop.h"
#include "platform/log.h"
#include "test_display.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with it.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

using test_support::pump_until;

TEST(EventLoopTimers, FireRepeatedlyFromThePumpAndStopWhenRemoved)
{
    int ticks = 0;
    // A repeating 5 ms timer; a nonzero id means it was accepted.
    const auto id = platform::add_timer(5, [&] { ++ticks; });
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(pump_until([&] { return ticks >= 3; }));
    platform::remove_timer(id);
    // After removal no tick may come, even during a 30 ms pump.
    const int at_removal = ticks;
    platform::pump_events(30);
    EXPECT_EQ(ticks, at_removal);
}

TEST(EventLoopTimers, CallbackMayRemoveItselfAndNestedPumpsDoNotReenterIt)
{
    int outer = 0, inner = 0, depth = 0, max_depth = 0;
    platform::timer_id self = 0;
    // A 1 ms timer that must keep ticking while the other timer's callback is still running.
    const auto other = platform::add_timer(1, [&] { ++inner; });
    self = platform::add_timer(1, [&] {
        ++outer;
        ++depth;
        max_depth = std::max(max_depth, depth);
        // A modal loop inside a tick: other timers go on, this one waits.
        pump_until([&] { return inner >= 3; }, 500);
        --depth;
        // The id is read through the reference, because self is assigned only after add_timer
        // returns.
        platform::remove_timer(self);
    });
    EXPECT_TRUE(pump_until([&] { return outer >= 1; }));
    platform::pump_events(20);
    EXPECT_EQ(outer, 1);
    // max_depth 1 shows that the nested pump did not start this callback again while it was
    // running.
    EXPECT_EQ(max_depth, 1);
    EXPECT_GE(inner, 3);
    platform::remove_timer(other);
}

TEST(EventLoopTimers, EmptyCallbackIsRefusedAndUnknownIdsAreIgnored)
{
    // An empty std::function is refused with id 0.
    EXPECT_EQ(platform::add_timer(10, {}), 0u);
    // Removing an id that was never issued must do nothing.
    platform::remove_timer(987654);
}

TEST(EventLoopTimers, PumpReturnsAfterTheTimeoutWhenNothingHappens)
{
    const auto start = steady_clock::now();
    platform::pump_events(40);
    const auto waited = duration_cast<milliseconds>(steady_clock::now() - start).count();
    // Only a lower bound is checked: 30 of the 40 ms.
    EXPECT_GE(waited, 30);
}

TEST(EventLoopNoDisplay, EverythingFailsGracefully)
{
    // Runs in a child process, so unsetting DISPLAY and calling exit do not affect the rest of the
    // binary. The child exits 0 only if no display is found and the timer still fires without one.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            bool ok = platform::x11_display() == nullptr && !platform::has_display();
            platform::register_window_handler(42, [](const void*) {});
            platform::unregister_window_handler(42);
            int ticks = 0;
            platform::add_timer(2, [&] { ++ticks; });
            for (int i = 0; i < 50 && ticks == 0; ++i)
                platform::pump_events(5);
            std::exit(ok && ticks > 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

class EventLoopWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a display the fixture stays empty, and TearDown checks the same null.
        display = test_support::require_display();
        if (!display)
            return;
        const int screen = DefaultScreen(display);
        // A 100 × 100 top-level window with a 10 × 10 child inside it; neither is mapped.
        parent = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 100, 100, 0, 0, 0);
        child = XCreateSimpleWindow(display, parent, 0, 0, 10, 10, 0, 0, 0);
    }
    void TearDown() override
    {
        if (!display)
            return;
        platform::unregister_window_handler(parent);
        platform::unregister_window_handler(child);
        // Destroying the parent also destroys the child.
        XDestroyWindow(display, parent);
        XFlush(display);
        // Pumps with no wait so that pending events for the destroyed windows are handled inside
        // this test.
        platform::pump_events(0);
    }
    void send_client_message(Window to, long tag)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.format = 32;
        e.xclient.data.l[0] = tag;
        // With an empty event mask, XSendEvent delivers to the client that created the window,
        // which is this one, so no window has to select input.
        XSendEvent(display, to, False, NoEventMask, &e);
        // Flushed so that the server has the event before the test pumps.
        XFlush(display);
    }

    Display* display = nullptr;
    Window parent = 0, child = 0;
};

TEST_F(EventLoopWindows, EventsGoToTheWindowsHandlerOrItsNearestAncestors)
{
    std::vector<std::pair<Window, long>> parent_got, child_got;
    platform::register_window_handler(parent, [&](const void* e) {
        auto* ev = static_cast<const XEvent*>(e);
        if (ev->type == ClientMessage)
            parent_got.emplace_back(ev->xany.window, ev->xclient.data.l[0]);
    });

    send_client_message(child, 1);  // no handler of its own: the parent's runs
    ASSERT_TRUE(pump_until([&] { return parent_got.size() == 1; }));
    // The event still names the child window, not the parent whose handler ran.
    EXPECT_EQ(parent_got[0], std::make_pair(child, 1L));

    platform::register_window_handler(child, [&](const void* e) {
        auto* ev = static_cast<const XEvent*>(e);
        if (ev->type == ClientMessage)
            child_got.emplace_back(ev->xany.window, ev->xclient.data.l[0]);
    });
    send_client_message(child, 2);
    ASSERT_TRUE(pump_until([&] { return child_got.size() == 1; }));
    // Once the child has its own handler, the nearest handler wins and the parent gets nothing
    // more.
    EXPECT_EQ(parent_got.size(), 1u);

    platform::unregister_window_handler(child);
    platform::unregister_window_handler(parent);
    send_client_message(child, 3);
    // With both handlers gone, the message finds no handler and is dropped.
    platform::pump_events(30);
    EXPECT_EQ(parent_got.size(), 1u);
    EXPECT_EQ(child_got.size(), 1u);
}

TEST_F(EventLoopWindows, HandlerMayUnregisterItselfAndEventsForDestroyedWindowsAreHarmless)
{
    int calls = 0;
    platform::register_window_handler(parent, [&](const void* e) {
        if (static_cast<const XEvent*>(e)->type != ClientMessage)
            return;
        ++calls;
        // Unregistering inside the handler takes effect at once, so the second message, already
        // queued, reaches no handler.
        platform::unregister_window_handler(parent);
    });
    send_client_message(parent, 1);
    send_client_message(parent, 2);
    ASSERT_TRUE(pump_until([&] { return calls == 1; }));
    platform::pump_events(20);
    EXPECT_EQ(calls, 1);

    send_client_message(child, 4);
    XDestroyWindow(display, child);  // the ancestor walk hits a dead window
    XFlush(display);
    platform::pump_events(30);
    // Cleared because the child window no longer exists; TearDown then passes 0 for it.
    child = 0;
}

} // namespace

// A modal window on the stack; input is sent as synthetic events straight to
// the windows, so no pointer or focus of the shared server is involved.
class ModalInput : public EventLoopWindows {
protected:
    void SetUp() override
    {
        EventLoopWindows::SetUp();
        if (!display)
            return;
        // A second top-level window outside the parent's tree, which a modal parent should block.
        other = XCreateSimpleWindow(display, DefaultRootWindow(display), 200, 0, 100, 100, 0, 0, 0);
        // The parent's handler also gets the events of its child, which has none.
        platform::register_window_handler(parent, [this](const void* e) { record(*static_cast<const XEvent*>(e)); });
        platform::register_window_handler(other, [this](const void* e) { record(*static_cast<const XEvent*>(e)); });
    }
    void TearDown() override
    {
        if (!display)
            return;
        platform::unregister_window_handler(other);
        XDestroyWindow(display, other);
        EventLoopWindows::TearDown();
    }

    void record(const XEvent& e)
    {
        // Barrier messages are counted separately so that they never appear in got.
        if (e.type == ClientMessage && e.xclient.data.l[0] == kBarrier)
            ++barriers;
        else
            got.emplace_back(e.xany.window, e.type);
    }

    // Only the fields that differ between input kinds are set: button and state for clicks, state
    // for motion, and a keycode for keys.
    void send(Window to, int type, unsigned state = 0, unsigned button = 1)
    {
        XEvent e{};
        e.type = type;
        e.xany.window = to;
        switch (type) {
        case ButtonPress:
        case ButtonRelease:
            e.xbutton.button = button;
            e.xbutton.state = state;
            break;
        case KeyPress:
        case KeyRelease:
            e.xkey.keycode = 38;
            break;
        case MotionNotify:
            e.xmotion.state = state;
            break;
        default:
            break;
        }
        // Not flushed here; the flush in settle's send_client_message sends these events along
        // with the barriers.
        XSendEvent(display, to, False, NoEventMask, &e);
    }

    // Waits until everything sent before has been through the pump.
    void settle()
    {
        barriers = 0;
        // One barrier per window is sent after the events under test, so two counted barriers mean
        // both windows' earlier events have been pumped.
        send_client_message(parent, kBarrier);
        send_client_message(other, kBarrier);
        ASSERT_TRUE(pump_until([&] { return barriers == 2; }));
    }

    static constexpr long kBarrier = 0x7e57;
    Window other = 0;
    int barriers = 0;
    std::vector<std::pair<Window, int>> got;
};

TEST_F(ModalInput, OnlyUserInputForOtherWindowsIsDroppedAndTimersGoOn)
{
    int ticks = 0;
    const auto timer = platform::add_timer(2, [&] { ++ticks; });
    platform::push_modal_window(parent);
    struct sent {
        int type;
        unsigned state, button;
        bool delivered;
    };
    // Clicks, wheel, keys and motion with a button held count as user input and are dropped for
    // other. Hover motion and window-system events still pass.
    const sent kinds[] = {
        {ButtonPress, 0, 1, false},
        {ButtonRelease, Button1Mask, 1, false},
        {ButtonPress, 0, 4, false},  // the wheel
        {KeyPress, 0, 1, false},
        {KeyRelease, 0, 1, false},
        {MotionNotify, Button1Mask, 1, false},  // a drag
        {MotionNotify, Button3Mask, 1, false},
        {MotionNotify, 0, 1, true},  // hovering
        {Expose, 0, 1, true},
        {ConfigureNotify, 0, 1, true},
        {PropertyNotify, 0, 1, true},
        {EnterNotify, 0, 1, true},
    };
    std::vector<std::pair<Window, int>> expected;
    for (const auto& k : kinds) {
        send(other, k.type, k.state, k.button);
        send(child, k.type, k.state, k.button);  // inside the modal window: all pass
        if (k.delivered)
            expected.emplace_back(other, k.type);
        expected.emplace_back(child, k.type);
    }
    settle();
    // The events must arrive in the order sent, with other's dropped events missing.
    EXPECT_EQ(got, expected);
    // Timers keep running while the modal window is up.
    EXPECT_TRUE(pump_until([&] { return ticks >= 3; }));
    platform::pop_modal_window(parent);
    platform::remove_timer(timer);
}

TEST_F(ModalInput, NestedModalWindowsStackAndUnwind)
{
    struct stack_case {
        const char* what;
        std::vector<char> pushed, popped;  // 'p' parent, 'o' other, '0' another program's dialog
        bool child_takes, other_takes;
    };
    // child_takes and other_takes say which window still gets a click, given the stack left after
    // the pushes and pops.
    const stack_case cases[] = {
        {"none", {}, {}, true, true},
        {"parent", {'p'}, {}, true, false},
        {"other above parent", {'p', 'o'}, {}, false, true},
        {"other ended: back to parent", {'p', 'o'}, {'o'}, true, false},
        {"all ended", {'p', 'o'}, {'o', 'p'}, true, true},
        {"parent ended under other", {'p', 'o'}, {'p'}, false, true},
        {"parent twice, ended once", {'p', 'p'}, {'p'}, true, false},
        {"another program's dialog", {'p', '0'}, {}, false, false},
        {"that dialog closed", {'p', '0'}, {'0'}, true, false},
        {"unknown window ended", {'p'}, {'o'}, true, false},
    };
    // '0' maps to handle 0, which is none of this program's windows.
    auto handle = [&](char c) -> platform::native_handle { return c == 'p' ? parent : c == 'o' ? other : 0; };
    for (const auto& c : cases) {
        for (char w : c.pushed)
            platform::push_modal_window(handle(w));
        for (char w : c.popped)
            platform::pop_modal_window(handle(w));
        got.clear();
        send(child, ButtonPress);
        send(other, ButtonPress);
        settle();
        std::vector<std::pair<Window, int>> expected;
        if (c.child_takes)
            expected.emplace_back(child, ButtonPress);
        if (c.other_takes)
            expected.emplace_back(other, ButtonPress);
        EXPECT_EQ(got, expected) << c.what;
        // Cleanup pops every pushed window, even ones already popped. The last case shows that
        // popping a window not on the stack changes nothing.
        for (char w : c.pushed)
            platform::pop_modal_window(handle(w));
    }
}

namespace {

// Log lines while it lives.
struct captured_log {
    std::vector<std::string> lines;
    platform::log_sink previous;
    captured_log()
    {
        // set_log_sink returns the sink it replaces, and that sink is kept so the destructor can
        // restore it.
        previous = platform::set_log_sink([this](const std::string& line) { lines.push_back(line); });
    }
    ~captured_log() { platform::set_log_sink(previous); }
};

} // namespace

TEST(EventLoopTimers, ATimerThatThrowsIsLoggedAndKeepsFiring)
{
    captured_log log;
    int fired = 0;
    const auto id = platform::add_timer(1, [&] {
        ++fired;
        // Odd firings throw a std::runtime_error and even ones a bare int; neither may stop the
        // timer before it reaches 3 firings.
        if (fired % 2)
            throw std::runtime_error("no preset");
        throw 7;  // not even an exception class
    });
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(pump_until([&] { return fired >= 3; }));
    platform::remove_timer(id);
    ASSERT_FALSE(log.lines.empty());
    // The first log line carries the exception's message.
    EXPECT_NE(log.lines[0].find("no preset"), std::string::npos) << log.lines[0];
}

TEST_F(EventLoopWindows, AHandlerThatThrowsIsLoggedAndLaterEventsStillArrive)
{
    captured_log log;
    std::vector<long> got;
    platform::register_window_handler(parent, [&](const void* e) {
        auto* ev = static_cast<const XEvent*>(e);
        if (ev->type != ClientMessage)
            return;
        got.push_back(ev->xclient.data.l[0]);
        // Only the first message throws; the second must still be delivered, and the throw must be
        // logged exactly once.
        if (ev->xclient.data.l[0] == 1)
            throw std::bad_alloc();
    });
    send_client_message(parent, 1);
    send_client_message(parent, 2);
    ASSERT_TRUE(pump_until([&] { return got.size() == 2; }));
    EXPECT_EQ(got, (std::vector<long>{1, 2}));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("window event"), std::string::npos) << log.lines[0];
}

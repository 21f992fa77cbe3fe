#include "platform/event_loop.h"
#include "test_display.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with it.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using namespace std::chrono;

using test_support::pump_until;

TEST(EventLoopTimers, FireRepeatedlyFromThePumpAndStopWhenRemoved)
{
    int ticks = 0;
    const auto id = platform::add_timer(5, [&] { ++ticks; });
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(pump_until([&] { return ticks >= 3; }));
    platform::remove_timer(id);
    const int at_removal = ticks;
    platform::pump_events(30);
    EXPECT_EQ(ticks, at_removal);
}

TEST(EventLoopTimers, CallbackMayRemoveItselfAndNestedPumpsDoNotReenterIt)
{
    int outer = 0, inner = 0, depth = 0, max_depth = 0;
    platform::timer_id self = 0;
    const auto other = platform::add_timer(1, [&] { ++inner; });
    self = platform::add_timer(1, [&] {
        ++outer;
        ++depth;
        max_depth = std::max(max_depth, depth);
        // A modal loop inside a tick: other timers go on, this one waits.
        pump_until([&] { return inner >= 3; }, 500);
        --depth;
        platform::remove_timer(self);
    });
    EXPECT_TRUE(pump_until([&] { return outer >= 1; }));
    platform::pump_events(20);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(max_depth, 1);
    EXPECT_GE(inner, 3);
    platform::remove_timer(other);
}

TEST(EventLoopTimers, EmptyCallbackIsRefusedAndUnknownIdsAreIgnored)
{
    EXPECT_EQ(platform::add_timer(10, {}), 0u);
    platform::remove_timer(987654);
}

TEST(EventLoopTimers, PumpReturnsAfterTheTimeoutWhenNothingHappens)
{
    const auto start = steady_clock::now();
    platform::pump_events(40);
    const auto waited = duration_cast<milliseconds>(steady_clock::now() - start).count();
    EXPECT_GE(waited, 30);
}

TEST(EventLoopNoDisplay, EverythingFailsGracefully)
{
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
        display = test_support::require_display();
        if (!display)
            return;
        const int screen = DefaultScreen(display);
        parent = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 100, 100, 0, 0, 0);
        child = XCreateSimpleWindow(display, parent, 0, 0, 10, 10, 0, 0, 0);
    }
    void TearDown() override
    {
        if (!display)
            return;
        platform::unregister_window_handler(parent);
        platform::unregister_window_handler(child);
        XDestroyWindow(display, parent);
        XFlush(display);
        platform::pump_events(0);
    }
    void send_client_message(Window to, long tag)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.format = 32;
        e.xclient.data.l[0] = tag;
        XSendEvent(display, to, False, NoEventMask, &e);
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
    EXPECT_EQ(parent_got[0], std::make_pair(child, 1L));

    platform::register_window_handler(child, [&](const void* e) {
        auto* ev = static_cast<const XEvent*>(e);
        if (ev->type == ClientMessage)
            child_got.emplace_back(ev->xany.window, ev->xclient.data.l[0]);
    });
    send_client_message(child, 2);
    ASSERT_TRUE(pump_until([&] { return child_got.size() == 1; }));
    EXPECT_EQ(parent_got.size(), 1u);

    platform::unregister_window_handler(child);
    platform::unregister_window_handler(parent);
    send_client_message(child, 3);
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
    child = 0;
}

} // namespace

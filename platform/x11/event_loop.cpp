// The process's one X11 connection, the per-window handler registry and the
// pump that modal loops, dialogs and toolkit frames share.

#include "platform/event_loop.h"
#include "platform/log.h"

#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using clock = std::chrono::steady_clock;

// An event handler or timer that throws must not end the modal loop it runs
// in, nor the host's command around it: the failure is logged and the editor
// goes on with the next event.
template <class Call>
void contained(const char* what, Call&& call) noexcept
{
    try {
        call();
    } catch (...) {
        log_current_exception(std::string("Uncaught exception in ") + what);
    }
}

struct timer_entry {
    std::chrono::milliseconds interval;
    clock::time_point due;
    std::function<void()> callback;
    bool running = false;  // a timer never re-enters itself from a nested pump
};

struct loop_state {
    std::mutex mutex;
    std::once_flag open_once;
    Display* display = nullptr;
    std::map<native_handle, event_handler> handlers;
    std::map<timer_id, timer_entry> timers;
    timer_id next_timer = 1;
    std::vector<native_handle> modal_windows;  // innermost last
};

loop_state& state()
{
    static loop_state s;  // never destroyed before late timers/handlers unregister
    return s;
}

XErrorHandler previous_error_handler = nullptr;

// A window can vanish between an event and our reply to it (the host closes
// its window, a dialog is destroyed). Xlib's default handler would end the
// process; errors on our own connection are ignored, others go to whoever
// installed a handler before us.
int on_x_error(Display* display, XErrorEvent* error)
{
    if (display == state().display || !previous_error_handler)
        return 0;
    return previous_error_handler(display, error);
}

void open_display()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return;
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    previous_error_handler = XSetErrorHandler(on_x_error);
    state().display = display;
}

// Calls visit for window and then each ancestor below the root, nearest
// first, until visit answers true; answers whether it did.
template <class Visit>
bool any_ancestor(Display* display, native_handle window, Visit visit)
{
    for (int depth = 0; window != 0 && depth < 32; ++depth) {
        if (visit(window))
            return true;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == root)
            return false;
        window = parent;
    }
    return false;
}

// The handler for a window, or for its nearest ancestor that has one.
event_handler find_handler(Display* display, native_handle window)
{
    auto& s = state();
    event_handler found;
    any_ancestor(display, window, [&](native_handle w) {
        std::lock_guard lock(s.mutex);
        auto it = s.handlers.find(w);
        if (it == s.handlers.end())
            return false;
        found = it->second;
        return true;
    });
    return found;
}

bool is_user_input(const XEvent& event)
{
    switch (event.type) {
    case ButtonPress:  // the wheel too: buttons 4 to 7
    case ButtonRelease:
    case KeyPress:
    case KeyRelease:
        return true;
    case MotionNotify:  // a drag; plain hovering passes
        return (event.xmotion.state & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
    default:
        return false;
    }
}

// False when a modal window is current and window is neither it nor inside it.
bool takes_input(Display* display, native_handle window)
{
    native_handle modal = 0;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (s.modal_windows.empty())
            return true;
        modal = s.modal_windows.back();
    }
    return modal != 0 && any_ancestor(display, window, [&](native_handle w) { return w == modal; });
}

int dispatch_pending_events(Display* display)
{
    int handled = 0;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (XFilterEvent(&event, None))
            continue;
        if (is_user_input(event) && !takes_input(display, event.xany.window))
            continue;
        if (auto handler = find_handler(display, event.xany.window)) {
            contained("a window event", [&] { handler(&event); });
            ++handled;
        }
    }
    return handled;
}

// Milliseconds until the next timer is due; -1 when there is none.
int ms_to_next_timer()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const auto now = clock::now();
    long best = -1;
    for (const auto& [id, t] : s.timers) {
        if (t.running)
            continue;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(t.due - now).count();
        const long w = std::max<long>(0, static_cast<long>(wait));
        if (best < 0 || w < best)
            best = w;
    }
    return static_cast<int>(best);
}

int fire_due_timers()
{
    auto& s = state();
    std::vector<timer_id> due;
    {
        std::lock_guard lock(s.mutex);
        const auto now = clock::now();
        for (const auto& [id, t] : s.timers)
            if (!t.running && t.due <= now)
                due.push_back(id);
    }
    int fired = 0;
    for (timer_id id : due) {
        std::function<void()> callback;
        {
            std::lock_guard lock(s.mutex);
            auto it = s.timers.find(id);
            if (it == s.timers.end() || it->second.running)
                continue;  // removed by an earlier callback
            it->second.running = true;
            callback = it->second.callback;
        }
        contained("a timer", callback);
        ++fired;
        std::lock_guard lock(s.mutex);
        auto it = s.timers.find(id);
        if (it == s.timers.end())
            continue;
        it->second.running = false;
        // A slow pump skips missed ticks rather than firing a burst of them.
        const auto now = clock::now();
        it->second.due += it->second.interval;
        if (it->second.due <= now)
            it->second.due = now + it->second.interval;
    }
    return fired;
}

} // namespace

void* x11_display()
{
    auto& s = state();
    std::call_once(s.open_once, open_display);
    return s.display;
}

bool has_display()
{
    return x11_display() != nullptr;
}

void register_window_handler(native_handle window, event_handler handler)
{
    if (window == 0)
        return;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (handler)
        s.handlers[window] = std::move(handler);
    else
        s.handlers.erase(window);
}

void unregister_window_handler(native_handle window)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.handlers.erase(window);
}

void push_modal_window(native_handle window)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.modal_windows.push_back(window);
}

void pop_modal_window(native_handle window)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto& stack = s.modal_windows;
    const auto it = std::find(stack.rbegin(), stack.rend(), window);
    if (it != stack.rend())
        stack.erase(std::next(it).base());
}

int pump_events(int timeout_ms)
{
    auto* display = static_cast<Display*>(x11_display());
    int handled = fire_due_timers();
    if (display)
        handled += dispatch_pending_events(display);
    if (handled > 0 || timeout_ms <= 0) {
        if (display)
            XFlush(display);
        return handled;
    }

    // Nothing yet: wait for the connection or the next timer, whichever is first.
    int wait = timeout_ms;
    const int next_timer = ms_to_next_timer();
    if (next_timer >= 0)
        wait = std::min(wait, next_timer);
    if (display) {
        XFlush(display);
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, wait);
    } else if (wait > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }

    handled += fire_due_timers();
    if (display) {
        handled += dispatch_pending_events(display);
        XFlush(display);
    }
    return handled;
}

timer_id add_timer(unsigned interval_ms, std::function<void()> callback)
{
    if (!callback)
        return 0;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const timer_id id = s.next_timer++;
    const auto interval = std::chrono::milliseconds(std::max(1u, interval_ms));
    s.timers.emplace(id, timer_entry{interval, clock::now() + interval, std::move(callback)});
    return id;
}

void remove_timer(timer_id id)
{
    auto& s = state();
    std::function<void()> doomed;  // destroyed outside the lock: it may own timers
    {
        std::lock_guard lock(s.mutex);
        auto it = s.timers.find(id);
        if (it == s.timers.end())
            return;
        doomed = std::move(it->second.callback);
        s.timers.erase(it);
    }
}

} // namespace platform

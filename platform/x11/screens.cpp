// Screens from RandR monitors.

#include "platform/screens.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace platform {
namespace {

// Returns the shared connection as an Xlib display, or null when there is none; every query below
// falls back or returns early on null.
Display* display() { return static_cast<Display*>(x11_display()); }

// Area of the intersection of two rectangles, worked in double so that x + width cannot overflow
// int; touching or apart rectangles give 0. Example: a at (0,0) 100x100 and b at (50,50) 100x100
// give left 50, top 50, right 100, bottom 100, so 2500.
double overlap_area(const screen_rect& a, const screen_rect& b)
{
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(static_cast<double>(a.x) + a.width, static_cast<double>(b.x) + b.width);
    const double bottom = std::min(static_cast<double>(a.y) + a.height, static_cast<double>(b.y) + b.height);
    if (right <= left || bottom <= top)
        return 0.0;
    return (right - left) * (bottom - top);
}

struct monitor_list {
    std::vector<screen_rect> screens;
    // Index into screens of the monitor flagged primary, or -1 when none is flagged.
    int primary = -1;
};

monitor_list query_monitors()
{
    monitor_list list;
    Display* d = display();
    if (!d)
        return list;
    int event_base = 0, error_base = 0;
    if (XRRQueryExtension(d, &event_base, &error_base)) {
        int count = 0;
        // True asks for active monitors only; the call may return null, which the loop and the
        // free both allow for.
        XRRMonitorInfo* monitors = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
        for (int i = 0; monitors && i < count; ++i) {
            list.screens.push_back({monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height});
            // Only the first monitor flagged primary is kept as primary.
            if (monitors[i].primary && list.primary < 0)
                list.primary = i;
        }
        if (monitors)
            XRRFreeMonitors(monitors);
    }
    if (list.screens.empty()) {
        // A server without RandR still has its one root screen.
        const int s = DefaultScreen(d);
        list.screens.push_back({0, 0, DisplayWidth(d, s), DisplayHeight(d, s)});
    }
    return list;
}

// The primary monitor, else the first.
screen_rect main_of(const monitor_list& list)
{
    // Expects a non-empty list; both callers check for empty first, which only happens when there
    // is no display.
    return list.screens[list.primary >= 0 ? list.primary : 0];
}

} // namespace

std::vector<screen_rect> list_screens()
{
    return query_monitors().screens;
}

screen_rect main_screen()
{
    const auto list = query_monitors();
    if (list.screens.empty())
        return {};
    return main_of(list);
}

// Index of the screen that area overlaps most, or -1 when it overlaps none. first_wins needs a
// strictly larger area, so an earlier screen keeps a tie; later_wins accepts an equal area, so the
// later one takes it. Example: a window split 2500 and 2500 over screens 0 and 1 gives 0 with
// first_wins and 1 with later_wins.
int best_overlap(const screen_rect& area, const std::vector<screen_rect>& screens, overlap_tie tie)
{
    int best = -1;
    long best_area = 0;  // held truncated, compared against the exact area
    for (size_t i = 0; i < screens.size(); ++i) {
        const double a = overlap_area(area, screens[i]);
        if (a <= 0.0)
            continue;
        const bool better = tie == overlap_tie::first_wins ? a > static_cast<double>(best_area)
                                                           : a >= static_cast<double>(best_area);
        if (better) {
            best = static_cast<int>(i);
            best_area = static_cast<long>(a);
        }
    }
    return best;
}

bool window_frame(native_handle window, screen_rect& frame)
{
    Display* d = display();
    if (!d || window == 0)
        return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, window, &attributes))
        return false;
    int x = 0, y = 0;
    Window child = 0;
    // Translates the window's own origin to root coordinates; the size is the window's own,
    // without any window-manager frame.
    if (!XTranslateCoordinates(d, window, attributes.root, 0, 0, &x, &y, &child))
        return false;
    frame = {x, y, attributes.width, attributes.height};
    return true;
}

screen_rect screen_for_window(native_handle window, overlap_tie tie)
{
    const auto list = query_monitors();
    if (list.screens.empty())
        return {};
    const screen_rect main = main_of(list);
    screen_rect frame;
    // A window that cannot be queried, or one lying on no screen, falls back to the primary or
    // first monitor.
    if (!window_frame(window, frame))
        return main;
    const int best = best_overlap(frame, list.screens, tie);
    return best >= 0 ? list.screens[best] : main;
}

} // namespace platform

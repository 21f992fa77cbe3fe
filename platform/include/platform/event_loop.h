#pragma once
// The process's one connection to the display server and the event pump that
// modal sessions, dialogs and the toolkit's frames share. Nothing here names
// X11 types: the display is an opaque pointer, windows are numeric handles.
// Without a display every call fails gracefully (null display, no events).

#include <cstdint>
#include <functional>

namespace platform {

using native_handle = unsigned long;  // an X11 window id; 0 is none

// Opens the connection on first use ($DISPLAY); null when there is no display.
void* x11_display();
bool has_display();

// Events for a window (and its children that have no handler of their own)
// are passed to its handler as a pointer to the native event record.
using event_handler = std::function<void(const void* native_event)>;
void register_window_handler(native_handle window, event_handler handler);
void unregister_window_handler(native_handle window);

// Modal windows, innermost last. While one is current, user input (buttons,
// wheel, keys, drags) for a window that is neither it nor inside it is
// dropped; exposure, configure, property and client messages still reach
// every window, and timers keep running. Window 0 stands for a dialog of
// another program: no window of ours takes input then.
void push_modal_window(native_handle window);
// Removes the innermost entry for window; entries above it stay.
void pop_modal_window(native_handle window);

// Handles pending events and due timers; waits up to timeout_ms for the first
// one (0: no wait). Returns the number of events and timers handled.
int pump_events(int timeout_ms);

// Timers fire from pump_events, i.e. inside any modal loop that pumps.
using timer_id = std::uint64_t;
timer_id add_timer(unsigned interval_ms, std::function<void()> callback);
void remove_timer(timer_id id);

} // namespace platform

#pragma once
// Small Xlib steps shared by our top-level windows (editor window, alert).

#include "platform/screens.h"

#include <X11/Xlib.h>

#include <string>

namespace platform::x11 {

Atom atom(Display* display, const char* name);

enum class window_role { normal, dialog };

// A top-level window with a title, a close button that reports to us
// (WM_DELETE_WINDOW), a fixed size and the given placement; transient for
// parent when there is one, with the modal hint when asked. Not yet mapped.
Window create_top_level(Display* display, const screen_rect& content, const std::string& title,
                        Window parent, window_role role, bool modal, long event_mask);

// True when the event is the window manager's request to close window.
bool is_delete_request(Display* display, const XEvent& event);

// Maps the window, waits briefly until the server has mapped it and gives it
// the keyboard focus.
void map_and_focus(Display* display, Window window);

} // namespace platform::x11

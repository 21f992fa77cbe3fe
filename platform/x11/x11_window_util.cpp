/*
 * Builds and shows the top-level X windows. create_top_level makes an unmapped window on the
 * default screen's root and sets its name, its close protocol, a fixed-size hint, its input and
 * initial-state hints, an optional transient parent, a window type and an optional modal state.
 * is_delete_request recognises the client message that registering WM_DELETE_WINDOW makes the
 * window manager send. map_and_focus maps the window, then polls for up to 500 ms until it is
 * viewable before giving it focus. A caller creates the window, maps it with map_and_focus, then
 * passes its events to is_delete_request.
 */
#include "x11_window_util.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace platform::x11 {

Atom atom(Display* display, const char* name)
{
    // False lets the server create the atom when it does not exist yet.
    return XInternAtom(display, name, False);
}

Window create_top_level(Display* display, const screen_rect& content, const std::string& title,
                        Window parent, window_role role, bool modal, long event_mask)
{
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    // StructureNotifyMask is always added so that DestroyNotify reaches the window's handler
    // whatever mask the caller passes.
    attributes.event_mask = event_mask | StructureNotifyMask;
    // X rejects a zero size, so an empty or negative content size becomes 1.
    const unsigned width = static_cast<unsigned>(content.width > 0 ? content.width : 1);
    const unsigned height = static_cast<unsigned>(content.height > 0 ? content.height : 1);
    const Window window = XCreateWindow(display, RootWindow(display, screen), content.x, content.y, width,
                                        height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixel | CWEventMask, &attributes);
    if (!window)
        return 0;

    // Title, as Latin-1 for old window managers and UTF-8 for the rest.
    XStoreName(display, window, title.c_str());
    // The UTF-8 name is stored as exactly title.size() bytes, with no terminating zero.
    XChangeProperty(display, window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));

    // With WM_DELETE_WINDOW listed, the close button sends a client message instead of the window
    // manager ending the connection.
    Atom protocols[] = {atom(display, "WM_DELETE_WINDOW")};
    XSetWMProtocols(display, window, protocols, 1);

    // Our placement and a fixed size: the editor lays itself out once.
    XSizeHints* size = XAllocSizeHints();
    if (size) {
        size->flags = USPosition | PPosition | PMinSize | PMaxSize;
        size->x = content.x;
        size->y = content.y;
        // Equal minimum and maximum fix the size at the width and height already raised to at
        // least 1.
        size->min_width = size->max_width = static_cast<int>(width);
        size->min_height = size->max_height = static_cast<int>(height);
        XSetWMNormalHints(display, window, size);
        XFree(size);
    }
    XWMHints* hints = XAllocWMHints();
    if (hints) {
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(display, window, hints);
        XFree(hints);
    }

    if (parent)
        XSetTransientForHint(display, window, parent);

    Atom type = atom(display, role == window_role::dialog ? "_NET_WM_WINDOW_TYPE_DIALOG"
                                                          : "_NET_WM_WINDOW_TYPE_NORMAL");
    XChangeProperty(display, window, atom(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    // PropModeReplace makes modal the window's only _NET_WM_STATE entry.
    if (modal) {
        Atom state = atom(display, "_NET_WM_STATE_MODAL");
        XChangeProperty(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&state), 1);
    }
    return window;
}

bool is_delete_request(Display* display, const XEvent& event)
{
    // The format check comes first because data.l is only meaningful for 32-bit messages; l[0]
    // carries the protocol atom.
    return event.type == ClientMessage && event.xclient.format == 32 &&
           event.xclient.message_type == atom(display, "WM_PROTOCOLS") &&
           static_cast<Atom>(event.xclient.data.l[0]) == atom(display, "WM_DELETE_WINDOW");
}

void map_and_focus(Display* display, Window window)
{
    XMapRaised(display, window);
    // XSync makes sure the map request has reached the server before polling starts.
    XSync(display, False);
    // A window manager may take a moment; the window is usable either way.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    bool mapped = false;
    while (!mapped && std::chrono::steady_clock::now() < end) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            mapped = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Focus is only set on a viewable window, since X refuses focus to one that is not; after 500
    // ms the window stays mapped but unfocused.
    if (mapped)
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XFlush(display);
}

} // namespace platform::x11

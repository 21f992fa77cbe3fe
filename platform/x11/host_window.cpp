#include "platform/host_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

namespace platform {

namespace {

// Window-manager frames hold the client one or two levels down; looking no
// deeper keeps the search off other applications' widget trees.
constexpr int frame_depth = 2;

// The process that owns a window, as its toolkit declared it (_NET_WM_PID).
bool owned_by_this_process(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success)
        return false;
    const bool ours = data && type == XA_CARDINAL && format == 32 && count == 1 &&
                      static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == getpid();
    if (data)
        XFree(data);
    return ours;
}

// The application window in or at window: window itself when it can be a
// parent (ours, shown, a normal window rather than a dialog or a child of
// another, which also leaves out the editor's own windows), else, under a
// window manager that reparents, the client inside its frame, topmost first.
Window application_window_in(Display* display, Window window, int depth)
{
    XWindowAttributes attributes;
    // Nothing inside a hidden window or a menu is shown as a window of its own.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        attributes.override_redirect)
        return None;
    Window transient_for = None;
    const bool transient = XGetTransientForHint(display, window, &transient_for) && transient_for != None;
    if (!transient && owned_by_this_process(display, window))
        return window;
    if (depth <= 0)
        return None;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
        for (unsigned int i = count; i-- > 0 && found == None;)
            found = application_window_in(display, children[i], depth - 1);
    if (children)
        XFree(children);
    return found;
}

// The root's child that holds window (window itself when it is one).
Window top_level_of(Display* display, Window window)
{
    for (int depth = 0; window != None && depth < 64; ++depth) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            return window;
        window = parent;
    }
    return None;
}

} // namespace

native_handle host_key_window()
{
    auto* display = static_cast<Display*>(x11_display());
    if (!display)
        return 0;
    XLockDisplay(display);
    const Window root_window = DefaultRootWindow(display);
    Window found = None;
    // The window that has the keyboard is the key window when it is ours;
    // focus on the root (or following the pointer) names no window.
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus != None && focus != PointerRoot && focus != root_window)
        if (const Window top = top_level_of(display, focus); top != None && top != root_window)
            found = application_window_in(display, top, frame_depth);
    // Otherwise the topmost of ours: the root's children come bottom to top.
    if (found == None) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, root_window, &root, &parent, &children, &count))
            for (unsigned int i = count; i-- > 0 && found == None;)
                found = application_window_in(display, children[i], frame_depth);
        if (children)
            XFree(children);
    }
    XUnlockDisplay(display);
    return found;
}

} // namespace platform

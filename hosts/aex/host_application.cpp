// What the adapter knows of the application that loaded it. On macOS these
// come from the main bundle and AppKit; on Linux the application's name is
// its executable's file name, no version number is offered to plug-ins, and
// the key window is the application's own top-level X11 window that has the
// input focus, else its topmost one (see host_key_window).

#include "aex_commands.h"
#include "aex_globals.h"
#include "platform/event_loop.h"
#include "shared/ui/window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace qv1 {

bool host_application_name(std::string& name)
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return false;
    std::string full(path, static_cast<std::size_t>(n));
    name = full.substr(full.find_last_of('/') + 1);
    return !name.empty();
}

bool host_application_version(std::uint32_t&)
{
    return false;
}

namespace {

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
    bool ours = data && type == XA_CARDINAL && format == 32 && count == 1 &&
                static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == getpid();
    if (data)
        XFree(data);
    return ours;
}

// An application window that can be a parent: ours, shown, managed as a
// normal window, and not itself a dialog or child of another (which also
// leaves out the editor's own windows).
bool is_application_window(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        attributes.override_redirect)
        return false;
    Window transient_for = None;
    if (XGetTransientForHint(display, window, &transient_for) && transient_for != None)
        return false;
    return owned_by_this_process(display, window);
}

// The application window inside a top-level: the window itself, or, under a
// window manager that reparents, the client window inside its frame.
Window application_window_in(Display* display, Window top_level)
{
    if (is_application_window(display, top_level))
        return top_level;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(display, top_level, &root, &parent, &children, &count)) {
        for (unsigned int i = count; i-- > 0 && found == None;)
            if (is_application_window(display, children[i]))
                found = children[i];
    }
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

void* host_key_window()
{
    auto* display = static_cast<Display*>(platform::x11_display());
    if (!display)
        return nullptr;
    XLockDisplay(display);
    Window found = None;
    // The window that has the keyboard is the key window when it is ours.
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus != None && focus != PointerRoot)
        if (Window top = top_level_of(display, focus))
            found = application_window_in(display, top);
    // Otherwise the topmost of ours: the children come bottom to top.
    if (found == None) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            for (unsigned int i = count; i-- > 0 && found == None;)
                found = application_window_in(display, children[i]);
        if (children)
            XFree(children);
    }
    XUnlockDisplay(display);
    return found == None ? nullptr : window_pointer_of(found);
}

void record_host_window()
{
    void* expected = nullptr;
    if (!gHostWindow.load())
        if (void* window = host_key_window())
            gHostWindow.compare_exchange_strong(expected, window);
}

} // namespace qv1

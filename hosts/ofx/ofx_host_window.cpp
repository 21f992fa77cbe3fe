#include "ofx_adapter.h"

#include "platform/event_loop.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace tonvane_ofx {

// The editor's parent: the host's top-level window that has the keyboard
// focus, found through the display connection the editor shares.
void* host_main_window()
{
    if (!platform::has_display()) {
        log_line("No display connection.");
        return nullptr;
    }
    auto* display = static_cast<Display*>(platform::x11_display());
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // Focus on the root window is no host's window either.
    if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(display))
        return nullptr;
    // Climb to the child of the root: the host's frame, not one of its widgets.
    Window window = focus;
    for (;;) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return nullptr;
        if (children)
            XFree(children);
        if (parent == None || parent == root)
            break;
        window = parent;
    }
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}

} // namespace tonvane_ofx

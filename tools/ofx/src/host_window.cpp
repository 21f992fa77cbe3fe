#include "ofxhost/host_window.h"

#include "platform/window_messages.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace ofxhost {

namespace {

Display* as_display(void* d) { return static_cast<Display*>(d); }

// Errors about windows that vanished meanwhile are expected in the calls
// below. Xlib has one error handler for the whole process, and the plug-in
// installs its own for its connection while these calls run on another
// thread: swapping handlers in and out would put back one that is no longer
// current (Xlib's default, which ends the process). So one handler is chained
// in once and ignores errors only while this thread is inside such a call.
thread_local int ignoring_errors = 0;
// Read on whichever thread meets an error, possibly while it is being set.
std::atomic<XErrorHandler> chained_handler{nullptr};

int ignore_own_errors(Display* display, XErrorEvent* error)
{
    const XErrorHandler chained = chained_handler.load();
    if (ignoring_errors > 0 || !chained)
        return 0;
    return chained(display, error);
}

class scoped_ignore_errors {
public:
    scoped_ignore_errors()
    {
        static std::once_flag installed;
        std::call_once(installed, [] { chained_handler = XSetErrorHandler(ignore_own_errors); });
        ++ignoring_errors;
    }
    ~scoped_ignore_errors() { --ignoring_errors; }
    scoped_ignore_errors(const scoped_ignore_errors&) = delete;
    scoped_ignore_errors& operator=(const scoped_ignore_errors&) = delete;
};

} // namespace

host_window::host_window(const std::string& title, int width, int height)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return;
    display_ = d;
    const Window root = DefaultRootWindow(d);
    window_ = XCreateSimpleWindow(d, root, 40, 40, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                  BlackPixel(d, DefaultScreen(d)), WhitePixel(d, DefaultScreen(d)));
    XStoreName(d, window_, title.c_str());
    // Declared as this process's, as a toolkit declares an application window.
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XSelectInput(d, window_, StructureNotifyMask);
    XMapWindow(d, window_);
    // Focus can only go to a viewable window.
    for (XEvent e;;) {
        XWindowEvent(d, window_, StructureNotifyMask, &e);
        if (e.type == MapNotify)
            break;
    }
    focus();
}

host_window::~host_window()
{
    if (!display_)
        return;
    XDestroyWindow(as_display(display_), window_);
    XCloseDisplay(as_display(display_));
}

void host_window::focus()
{
    if (!display_)
        return;
    XSetInputFocus(as_display(display_), window_, RevertToParent, CurrentTime);
    XSync(as_display(display_), False);
}

namespace {

// The mapped top-level windows that pass the test.
std::vector<unsigned long> top_level_windows(Display* d, const std::function<bool(Window)>& wanted)
{
    std::vector<unsigned long> found;
    scoped_ignore_errors ignoring;
    XSync(d, False);
    Window root = None, parent = None;
    Window* list = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &list, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(d, list[i], &attributes) && attributes.map_state == IsViewable &&
                wanted(list[i]))
                found.push_back(list[i]);
        }
        if (list)
            XFree(list);
    }
    XSync(d, False);
    return found;
}

} // namespace

std::vector<unsigned long> host_window::children() const
{
    if (!display_)
        return {};
    Display* d = as_display(display_);
    return top_level_windows(d, [&](Window w) {
        Window owner = None;
        return XGetTransientForHint(d, w, &owner) && owner == window_;
    });
}

std::vector<unsigned long> windows_titled(const std::string& title)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return {};
    auto found = top_level_windows(d, [&](Window w) {
        char* name = nullptr;
        const bool match = XFetchName(d, w, &name) && name && title == name;
        if (name)
            XFree(name);
        return match;
    });
    XCloseDisplay(d);
    return found;
}

bool request_close(unsigned long window)
{
    return platform::send_close_request(window);
}

bool destroy_window(unsigned long window)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    scoped_ignore_errors ignoring;
    XDestroyWindow(d, window);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

std::string window_title(unsigned long window)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return {};
    scoped_ignore_errors ignoring;
    std::string title;
    char* name = nullptr;
    if (XFetchName(d, window, &name) && name) {
        title = name;
        XFree(name);
    }
    XSync(d, False);
    XCloseDisplay(d);
    return title;
}

std::vector<unsigned> capture(unsigned long window, int& width, int& height)
{
    width = height = 0;
    std::vector<unsigned> pixels;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return pixels;
    scoped_ignore_errors ignoring;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, window, &attributes) && attributes.map_state == IsViewable) {
        if (XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(attributes.width),
                                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)) {
            width = attributes.width;
            height = attributes.height;
            pixels.reserve(static_cast<std::size_t>(width) * height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels.push_back(static_cast<unsigned>(XGetPixel(image, x, y) & 0xffffff));
            XDestroyImage(image);
        }
    }
    XSync(d, False);
    XCloseDisplay(d);
    return pixels;
}

} // namespace ofxhost

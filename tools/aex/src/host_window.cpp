#include "aex_host/host_window.h"

#include "ofxhost/host_window.h"
#include "platform/window_messages.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace aexsim {
namespace {

Display* as_display(void* d)
{
    return static_cast<Display*>(d);
}

// Polls until pred answers non-zero or the time is up; the last answer.
template <class T>
T poll_for(const std::function<T()>& pred, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    T value = pred();
    while (!value && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        value = pred();
    }
    return value;
}

// Windows vanish while we look at them; that is not an error here.
int ignore_errors(Display*, XErrorEvent*)
{
    return 0;
}

// Moves the pointer to (x, y) in the window, as a user's mouse (XTest).
bool move_pointer(Display* display, Window window, int x, int y)
{
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        return false;
    int root_x = 0, root_y = 0;
    Window child = None;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child))
        return false;
    XTestFakeMotionEvent(display, DefaultScreen(display), root_x, root_y, CurrentTime);
    return true;
}

} // namespace

std::unique_ptr<host_window> host_window::create(const std::string& title, int x, int y, int width, int height,
                                                 bool declare_owner)
{
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    XSetErrorHandler(ignore_errors);
    std::unique_ptr<host_window> self(new host_window);
    self->display_ = display;
    const int screen = DefaultScreen(display);
    self->window_ = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                        WhitePixel(display, screen));
    XStoreName(display, self->window_, title.c_str());
    if (declare_owner) {
        unsigned long pid = static_cast<unsigned long>(getpid());
        XChangeProperty(display, self->window_, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    }
    XMapRaised(display, self->window_);
    XSync(display, False);
    const handle window = self->window_;
    poll_for<bool>(
        [&] {
            XWindowAttributes attributes;
            return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
        },
        2000);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    return self;
}

void host_window::focus() const
{
    Display* display = as_display(display_);
    XSetInputFocus(display, window_, RevertToParent, CurrentTime);
    XSync(display, False);
}

host_window::~host_window()
{
    if (Display* display = as_display(display_)) {
        if (window_)
            XDestroyWindow(display, window_);
        XCloseDisplay(display);
    }
}

std::vector<host_window::handle> host_window::shown_top_levels() const
{
    Display* display = as_display(display_);
    std::vector<handle> shown;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i)
            if (is_shown(children[i]))
                shown.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return shown;
}

host_window::handle host_window::wait_for(const std::function<bool(handle)>& wanted, int timeout_ms) const
{
    return poll_for<handle>(
        [&]() -> handle {
            for (handle w : shown_top_levels())
                if (w != window_ && wanted(w))
                    return w;
            return 0;
        },
        timeout_ms);
}

host_window::handle host_window::wait_for_child(int timeout_ms) const
{
    return wait_for([&](handle w) { return transient_for(w) == window_; }, timeout_ms);
}

host_window::handle host_window::wait_for_title(const std::string& title, int timeout_ms) const
{
    return wait_for([&](handle w) { return title_of(w) == title; }, timeout_ms);
}

bool host_window::wait_until_closed(handle window, int timeout_ms) const
{
    return poll_for<bool>([&] { return !is_shown(window); }, timeout_ms);
}

std::string host_window::title_of(handle window) const
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(as_display(display_), window, &name) && name)
        title = name;
    if (name)
        XFree(name);
    return title;
}

host_window::handle host_window::transient_for(handle window) const
{
    Window parent = None;
    if (!XGetTransientForHint(as_display(display_), window, &parent))
        return 0;
    return parent;
}

bool host_window::is_shown(handle window) const
{
    XWindowAttributes attributes;
    return window && XGetWindowAttributes(as_display(display_), window, &attributes) &&
           attributes.map_state == IsViewable;
}

std::vector<unsigned> host_window::capture(handle window, int& width, int& height) const
{
    return ofxhost::capture(window, width, height);
}

bool host_window::request_close(handle window) const
{
    return platform::send_close_request(window);
}

bool host_window::turn_wheel(handle window, int x, int y, int clicks) const
{
    Display* display = as_display(display_);
    if (!move_pointer(display, window, x, y))
        return false;
    const unsigned button = clicks > 0 ? 4 : 5;
    for (int i = 0; i < (clicks > 0 ? clicks : -clicks); ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    XSync(display, False);
    return true;
}

bool host_window::click(handle window, int x, int y) const
{
    Display* display = as_display(display_);
    if (!move_pointer(display, window, x, y))
        return false;
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return true;
}

bool host_window::press_key(handle window, unsigned long keysym) const
{
    Display* display = as_display(display_);
    int event = 0, error = 0, major = 0, minor = 0;
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (!XTestQueryExtension(display, &event, &error, &major, &minor) || code == 0)
        return false;
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    return true;
}

} // namespace aexsim

#pragma once
// The host application's main window, for plug-ins that open their editor as
// a child of it: a top-level X11 window on a connection of its own, declared
// as this process's (_NET_WM_PID), mapped and holding the keyboard focus. Also finds and closes the plug-in's windows
// the way a user and window manager would.

#include <string>
#include <vector>

namespace ofxhost {

class host_window {
public:
    // Null handle when there is no display.
    explicit host_window(const std::string& title = "OFX Host", int width = 640, int height = 360);
    ~host_window();
    host_window(const host_window&) = delete;
    host_window& operator=(const host_window&) = delete;

    unsigned long handle() const { return window_; }
    // Gives the window the keyboard focus again (the editor takes it).
    void focus();

    // Mapped top-level windows that are transient for this one.
    std::vector<unsigned long> children() const;

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};

// Mapped top-level windows of any application with this title.
std::vector<unsigned long> windows_titled(const std::string& title);

// The window manager's close button: WM_DELETE_WINDOW to the window.
bool request_close(unsigned long window);
// Another client destroys the window, as `xdotool windowclose` or a crashing
// window manager does.
bool destroy_window(unsigned long window);
// The window's title, empty when it has none or is gone.
std::string window_title(unsigned long window);
// The window's pixels as 0xRRGGBB, rows top first; empty when it is gone.
std::vector<unsigned> capture(unsigned long window, int& width, int& height);

} // namespace ofxhost

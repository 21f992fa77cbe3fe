#pragma once
// The simulated host application's main window on the X display, and what a
// user or window manager does to the windows around it. The window is made as
// a toolkit makes an application window: declared as this process's
// (_NET_WM_PID), shown and given the keyboard. It keeps a display connection
// of its own, as a host does beside the plug-in's.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace aexsim {

class host_window {
public:
    using handle = unsigned long;  // an X11 window id

    // Null without a display. declare_owner false makes a window that no
    // process claims (an application the plug-in must not take as its host).
    static std::unique_ptr<host_window> create(const std::string& title, int x, int y, int width, int height,
                                               bool declare_owner = true);
    ~host_window();
    host_window(const host_window&) = delete;
    host_window& operator=(const host_window&) = delete;

    handle id() const { return window_; }
    // Gives this window the keyboard focus.
    void focus() const;

    // The first shown top-level window that is transient for this one (the
    // editor), waiting up to timeout_ms; 0 when none appears.
    handle wait_for_child(int timeout_ms) const;
    // The first shown top-level window with this title; 0 when none appears.
    handle wait_for_title(const std::string& title, int timeout_ms) const;
    // Waits until the window is gone or hidden; false on timeout.
    bool wait_until_closed(handle window, int timeout_ms) const;

    std::string title_of(handle window) const;
    handle transient_for(handle window) const;
    bool is_shown(handle window) const;
    // The window's content as 0xRRGGBB pixels, row by row; empty when it cannot be read.
    std::vector<unsigned> capture(handle window, int& width, int& height) const;
    // The window manager's close button: WM_DELETE_WINDOW sent to the window.
    bool request_close(handle window) const;
    // A user's mouse wheel (XTest): the pointer moves to (x, y) in the window
    // and the wheel turns clicks steps, up for positive; false without XTest.
    bool turn_wheel(handle window, int x, int y, int clicks) const;
    // A click of the left button at (x, y) in the window (XTest); false without XTest.
    bool click(handle window, int x, int y) const;
    // A key (an X keysym) pressed and released with the keyboard given to the
    // window, as a user who clicked it first; false without XTest.
    bool press_key(handle window, unsigned long keysym) const;

private:
    host_window() = default;
    std::vector<handle> shown_top_levels() const;
    // The first shown top-level window but this one that is wanted.
    handle wait_for(const std::function<bool(handle)>& wanted, int timeout_ms) const;

    void* display_ = nullptr;
    handle window_ = 0;
};

} // namespace aexsim

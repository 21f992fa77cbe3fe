#pragma once
// A top-level editor window of our own and the application-modal session that
// steps it. The window stays above the host's window (transient for it) and
// carries the modal hint; its handle is also the parent for the toolkit frame.

#include "platform/event_loop.h"
#include "platform/screens.h"

#include <memory>
#include <string>

namespace platform {

class native_window {
public:
    // A titled, closable, fixed-size window whose content area is content;
    // mapped and given the keyboard focus. Null without a display.
    static std::unique_ptr<native_window> create(const screen_rect& content, const std::string& title,
                                                 native_handle parent);
    ~native_window();
    native_window(const native_window&) = delete;
    native_window& operator=(const native_window&) = delete;

    native_handle handle() const { return window_; }
    native_handle parent() const { return parent_; }
    // Shown and not closed.
    bool is_visible() const { return window_ != 0 && visible_; }
    // The window manager's close button was pressed (the window is then
    // hidden), or another client destroyed the window.
    bool close_requested() const { return close_requested_; }

    void show();
    void hide();
    // Destroys the native window; the object then only answers false.
    void close();
    // Moves the window to the centre of the screen it lies on.
    void center();
    // Content area in display coordinates (as last placed by us).
    screen_rect content() const { return content_; }

private:
    friend class modal_session;
    // What a modal session reads of its window. It outlives the window object,
    // which an event the session dispatches may destroy.
    struct session_view {
        bool open = false;  // shown, not closed, not destroyed
    };

    native_window() = default;
    void on_event(const void* native_event);
    void update_session_view();

    native_handle window_ = 0;
    native_handle parent_ = 0;
    screen_rect content_;
    bool visible_ = false;
    bool close_requested_ = false;
    std::shared_ptr<session_view> session_view_ = std::make_shared<session_view>();
};

// One application-modal session for a window. Each step handles what is
// pending and answers whether the session goes on.
class modal_session {
public:
    enum class response { running, stop, abort };

    explicit modal_session(native_window& window);
    ~modal_session();
    modal_session(const modal_session&) = delete;
    modal_session& operator=(const modal_session&) = delete;

    // Handles the pending events and due timers without waiting.
    response run_once();
    // Make the next run_once answer stop / abort.
    void stop() { pending_ = response::stop; }
    void abort() { pending_ = response::abort; }

    // The window of the innermost running session, 0 when none runs.
    static native_handle current_modal_window();

private:
    std::shared_ptr<const native_window::session_view> window_;
    native_handle handle_;
    response pending_ = response::running;
};

} // namespace platform

#pragma once
// The editor's native window record and the factory that makes it as a child
// of the host's window. The adapters step the window's modal session from
// their polling loops through pop_pending_messages.

#include <memory>
#include <string>

#include "shared/types.h"

namespace platform {
class native_window;
class modal_session;
} // namespace platform

namespace qv1 {

struct window {
    // The native window; null once closed.
    std::unique_ptr<platform::native_window> ns_window;
    // Parent for the editor's frame: the native window's handle as a pointer.
    void* content_view = nullptr;
    // Runs while the window is application-modal; null otherwise.
    std::unique_ptr<platform::modal_session> modal_session;

    window();
    ~window();
    window(const window&) = delete;
    window& operator=(const window&) = delete;

    // Takes a visible native window out of the record, hides and destroys it.
    void close();
    bool is_open() const;
    // Starts the modal session (when none runs) and centres the window.
    void begin_modal();
    void end_modal();
    bool is_modal() const;
    // One step of the editor loop: the session once, a 25 ms pause, then the
    // pending events, timers and main-queue work. Answers true.
    bool pop_pending_messages();

private:
    // An event handled inside the session's step may end the session (the
    // editor closed by its own button): it is then ended after the step.
    int stepping_ = 0;
    bool end_after_step_ = false;
};

class window_factory {
public:
    // The process's factory; the name is not used.
    static window_factory& get_instance(std::string name);

    // A visible window whose content has the size given less one point each
    // way, centred on editor_screen(parent). parent is the host's native
    // window handle as a pointer, or null. Null when there is no display.
    std::shared_ptr<window> create_window(rect size, std::string title, void* parent);

private:
    window_factory();
};

// Size of the screen an editor over parent is made for: the screen the parent
// overlaps most, a later screen winning a tie (the main screen without parent
// or overlap). The editor is sized and placed from this one screen.
rect editor_screen_size(void* parent);

// The native handle that a window pointer stands for, and back.
unsigned long native_handle_of(void* window_pointer);
void* window_pointer_of(unsigned long native_handle);

} // namespace qv1

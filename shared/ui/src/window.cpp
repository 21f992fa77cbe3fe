/*
 * Implements the editor window record and its factory over the platform layer. The factory centres
 * a native window on the screen the parent overlaps most and wraps it in a shared record whose
 * content_view carries the native handle as a pointer. A modal session, once begun, is stepped by
 * pop_pending_messages; an end asked for inside a step is deferred through stepping_ and
 * end_after_step_ until the outermost step returns. Closing hides and destroys the native window
 * and empties the record, so is_open then answers false.
 */
#include "shared/ui/window.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "platform/dispatch.h"
#include "platform/native_window.h"
#include "platform/screens.h"

namespace qv1 {

unsigned long native_handle_of(void* window_pointer)
{
    // Handle and pointer pass through uintptr_t both ways; a null pointer becomes handle 0.
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window_pointer));
}

void* window_pointer_of(unsigned long native_handle)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(native_handle));
}

namespace {

platform::screen_rect editor_screen(platform::native_handle parent)
{
    // Ties between screens go to the later one here, while get_screen_dimensions keeps the first.
    return platform::screen_for_window(parent, platform::overlap_tie::later_wins);
}

} // namespace

rect editor_screen_size(void* parent)
{
    const platform::screen_rect screen = editor_screen(native_handle_of(parent));
    return {screen.width, screen.height};
}

window::window() = default;

window::~window()
{
    close();
}

void window::close()
{
    if (!ns_window || !ns_window->is_visible())
        return;
    std::unique_ptr<platform::native_window> closing = std::move(ns_window);
    closing->hide();
    // The native window is also closed when hiding left it visible.
    if (closing->is_visible())
        closing->close();
    // released here: the native window is destroyed with its object
}

bool window::is_open() const
{
    return ns_window && ns_window->is_visible();
}

void window::begin_modal()
{
    if (modal_session || !ns_window)
        return;
    modal_session = std::make_unique<platform::modal_session>(*ns_window);
    ns_window->center();
}

void window::end_modal()
{
    // The session is still inside run_once, so ending is only marked here and carried out by
    // pop_pending_messages after the step.
    if (stepping_ > 0) {
        end_after_step_ = true;
        return;
    }
    modal_session.reset();
}

bool window::is_modal() const
{
    // A session already marked to end no longer counts as modal.
    return modal_session != nullptr && !end_after_step_;
}

bool window::pop_pending_messages()
{
    if (modal_session) {
        if (is_open()) {
            // Steps may nest (a dialog's loop inside an event of this one):
            // only the outermost ends the session.
            ++stepping_;
            const auto response = modal_session->run_once();
            --stepping_;
            // Any response other than running ends the session too, once the outermost step has
            // returned.
            if (response != platform::modal_session::response::running)
                end_after_step_ = true;
            if (stepping_ == 0 && end_after_step_) {
                end_after_step_ = false;
                modal_session.reset();
            }
        }
        // Leaves the host its share of the time, also while the window is hidden.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    platform::pump_events(0);
    platform::dispatch_main_queue_drain();
    return true;
}

window_factory::window_factory()
{
    // Connects to the display now, so the first window does not pay for it.
    platform::has_display();
}

window_factory& window_factory::get_instance(std::string)
{
    static window_factory factory;
    return factory;
}

std::shared_ptr<window> window_factory::create_window(rect size, std::string title, void* parent)
{
    if (!platform::has_display())
        return nullptr;
    const platform::native_handle parent_handle = native_handle_of(parent);

    const platform::screen_rect screen = editor_screen(parent_handle);

    platform::screen_rect content;
    // Rounded up: a 1728-point editor on a 1919-point screen at x 0 starts at x 96, from 95.5.
    content.x = screen.x + static_cast<int>(std::ceil((screen.width - static_cast<double>(size.width)) / 2.0));
    content.y = screen.y + static_cast<int>(std::ceil((screen.height - static_cast<double>(size.height)) / 2.0));
    content.width = size.width - 1;
    content.height = size.height - 1;

    auto native = platform::native_window::create(content, title, parent_handle);
    if (!native)
        return nullptr;
    auto record = std::make_shared<window>();
    // Read while native still holds the window, before it moves into the record.
    record->content_view = window_pointer_of(native->handle());
    record->ns_window = std::move(native);
    return record;
}

} // namespace qv1

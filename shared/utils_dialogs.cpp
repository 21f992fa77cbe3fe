/*
 * Implements the Linux utilities' alert and screen-size calls over the platform layer, passing
 * window pointers on as native handles.
 */
#include "shared/cutils_linux.h"

#include <cstdint>

#include "platform/alert.h"
#include "platform/screens.h"

namespace qv1 {

namespace {

platform::native_handle handle_of(void* window)
{
    // A null window becomes handle 0.
    return static_cast<platform::native_handle>(reinterpret_cast<std::uintptr_t>(window));
}

} // namespace

bool cutils_linux::alert_box(void* parent, std::string title, std::string message, std::string default_button,
                             std::string alternate_button)
{
    platform::alert_request request;
    request.parent = handle_of(parent);
    request.title = std::move(title);
    request.message = std::move(message);
    request.default_button = std::move(default_button);
    request.alternate_button = std::move(alternate_button);
    // Any answer other than the default button, the alternate one included, gives false.
    return platform::run_alert(request) == platform::alert_answer::default_button;
}

void cutils_linux::get_screen_dimensions(void* window, int& width, int& height)
{
    // The first of several screens with equal overlap wins here.
    const platform::screen_rect screen = platform::screen_for_window(handle_of(window), platform::overlap_tie::first_wins);
    width = screen.width;
    height = screen.height;
}

} // namespace qv1

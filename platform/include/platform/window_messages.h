#pragma once
// Messages a window manager sends to an application's windows, for hosts and
// tests that act as the window manager would.

#include "platform/event_loop.h"

namespace platform {

// The close button: WM_DELETE_WINDOW sent to window on a connection of its
// own, flushed before it returns. False without a display or when the server
// refused to send it. Errors for a window that is gone go to the process's
// X error handler.
bool send_close_request(native_handle window);

} // namespace platform

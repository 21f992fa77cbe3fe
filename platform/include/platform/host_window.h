#pragma once
// The window of the application that loaded us, as a parent for our editor.
// Plug-ins run inside the host's process, so the host's windows are the ones
// this process declares as its own.

#include "platform/event_loop.h"

namespace platform {

// The host application's key window: the process's own shown, normal
// top-level window that has the keyboard focus (or holds the widget that has
// it), else the topmost such window. Dialogs, transient and override-redirect
// windows (menus, our own editor windows) never count. 0 without a display or
// when the process shows no window.
native_handle host_key_window();

} // namespace platform

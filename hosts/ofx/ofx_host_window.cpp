#include "ofx_adapter.h"

#include "platform/event_loop.h"
#include "platform/host_window.h"

#include <cstdint>

namespace tonvane_ofx {

// The editor's parent: the host application's key window, found through the
// display connection the editor shares.
void* host_main_window()
{
    if (!platform::has_display()) {
        log_line("No display connection.");
        return nullptr;
    }
    const platform::native_handle window = platform::host_key_window();
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}

} // namespace tonvane_ofx

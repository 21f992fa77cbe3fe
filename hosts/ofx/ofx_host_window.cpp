#include "ofx_adapter.h"

namespace tonvane_ofx {

// The editor's parent: the host's window with the keyboard focus. Finding it
// belongs to the window layer; until that offers it, there is none and the
// editor request is answered without a window.
void* host_main_window()
{
    return nullptr;
}

} // namespace tonvane_ofx

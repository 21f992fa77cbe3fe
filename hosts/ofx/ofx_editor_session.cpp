#include "ofx_editor_session.h"

#include "ofx_adapter.h"

namespace tonvane_ofx {

// The editor and its preview worker are not part of this build yet: the
// request is logged and the render goes on to write the state back.
void RunGUILoop(const std::shared_ptr<qv1::icomponent_v1>&, const std::shared_ptr<qv1::ihost_v1>&,
                const editor_frame&)
{
    log_line("Editor session not available in this build.");
}

} // namespace tonvane_ofx

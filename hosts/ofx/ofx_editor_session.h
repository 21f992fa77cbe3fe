#pragma once
// The editor session a render opens after "Open GUI": runs on the main queue
// while the render waits, and returns when the editor is closed.

#include "sdk/ofx_core.h"
#include "shared/icomponent_v1.h"
#include "shared/ihost_v1.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tonvane_ofx {

// The render's source frame as the host gave it: rows start at the bottom-left
// pixel of the bounds and lie row_bytes apart (negative: downwards in memory).
// 16-bit channels have the full scale 65535, as OpenFX hosts write them.
struct editor_frame {
    const void* data = nullptr;
    OfxRectI bounds{0, 0, 0, 0};
    std::ptrdiff_t row_bytes = 0;
    std::int32_t format = -1;  // qv1::image format 4, 5 or 6
};

void RunGUILoop(const std::shared_ptr<qv1::icomponent_v1>& component, const std::shared_ptr<qv1::ihost_v1>& host,
                const editor_frame& frame);

} // namespace tonvane_ofx

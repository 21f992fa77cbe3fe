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

// The render's source frame: rows start at the bottom-left pixel of the bounds
// and lie row_bytes apart (negative: downwards in memory, as some hosts give
// them). Byte and float frames are the host's own; 16-bit frames arrive as a
// packed float copy, because OpenFX shorts have the full scale 65535.
struct editor_frame {
    const void* data = nullptr;
    OfxRectI bounds{0, 0, 0, 0};
    std::ptrdiff_t row_bytes = 0;
    std::int32_t format = -1;  // qv1::image format 4 (8-bit RGBA) or 6 (float RGBA)
};

void RunGUILoop(const std::shared_ptr<qv1::icomponent_v1>& component, const std::shared_ptr<qv1::ihost_v1>& host,
                const editor_frame& frame);

} // namespace tonvane_ofx

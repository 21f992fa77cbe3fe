#pragma once
// The editor session a render opens after "Open GUI": runs on the main queue
// while the render waits, and returns when the editor is closed. A worker
// thread renders previews of the render's source frame meanwhile.

#include "sdk/ofx_core.h"
#include "shared/icomponent_v1.h"
#include "shared/ihost_v1.h"
#include "shared/image.h"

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

// A failure inside ends the session as a close would, with a log line.
void RunGUILoop(const std::shared_ptr<qv1::icomponent_v1>& component, const std::shared_ptr<qv1::ihost_v1>& host,
                const editor_frame& frame) noexcept;

// Float ARGB, bottom-up images of one size: the reduced frame, the pass's
// output, and the copy of that output the editor is handed.
struct preview_set {
    std::shared_ptr<qv1::image> source;
    std::shared_ptr<qv1::image> processed;
    std::shared_ptr<qv1::image> shown;
    bool complete() const { return source && processed && shown; }
};

struct preview_size {
    std::size_t width = 0;
    std::size_t height = 0;
};

// The frame's size reduced so that its long side is at most limit, aspect kept.
preview_size preview_size_for(std::size_t width, std::size_t height, std::size_t limit);

// (Re)makes the three images of a set from the frame. A frame that reduces to
// nothing leaves the set incomplete, so no pass runs on it.
void PreparePreviewImages(const editor_frame& frame, preview_set& set, std::size_t limit);

// Row y of a pass: every pixel of the source through the component.
void PreviewRows(qv1::icomponent_v1& component, const qv1::image& source, qv1::image& processed, std::size_t y);

// The long side of the fast set after a first full pass that took elapsed_ms
// on a full set of full_width x full_height; 0 when the full set itself is
// quick enough to serve while a control is dragged.
std::size_t fast_preview_long_side(long long elapsed_ms, std::size_t full_width, std::size_t full_height);

} // namespace tonvane_ofx

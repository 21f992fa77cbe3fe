#pragma once
// What the benchmarks share: the 4K frames and an effect with a computed table.

#include <memory>
#include <vector>

#include "shared/image.h"
#include "shared/types.h"
#include "tonvane/tonvane.h"

namespace bench {

// 3840 × 2160 natural picture, float ARGB; made once.
const std::shared_ptr<qv1::image>& float_frame();
// A float ARGB frame of the same size to write into.
qv1::image& output_frame();
// An effect whose stored analysis is the one of float_frame(), in use, with
// its table built by one frame set-up.
const std::shared_ptr<qv1::tonvane>& analysed_effect();

} // namespace bench

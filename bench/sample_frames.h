#pragma once
// Frames the benchmarks run on: a natural-looking 4K picture with smooth
// gradients, a bright disc, deep shadows and grain, so every level occurs.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "shared/image.h"

namespace bench {

inline constexpr std::size_t frame_width = 3840;
inline constexpr std::size_t frame_height = 2160;

// A float ARGB (format 3) or 8-bit ARGB (format 0) picture.
std::shared_ptr<qv1::image> natural_frame(std::size_t width, std::size_t height, std::int32_t format);

} // namespace bench

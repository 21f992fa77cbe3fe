#pragma once
// Frames for the engine's tests: natural-looking pictures (smooth gradients,
// shapes, grain, a colour cast, letterbox bars) and random noise with values
// outside 0 to 1, NaN and transparent pixels.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "shared/image.h"
#include "shared/types.h"

namespace test_frames {

// A natural-looking float ARGB picture in 0 to 1 (components as floats).
qv1::argb_float natural_pixel(std::size_t x, std::size_t y, std::size_t width, std::size_t height,
                              std::uint32_t seed);

// An image of the given format filled from natural_pixel, with black bars of
// `bar` columns at both sides. `pad` extra bytes end every stored row.
std::shared_ptr<qv1::image> natural(std::size_t width, std::size_t height, std::int32_t format,
                                    std::uint32_t seed, std::size_t bar = 0, bool bottom_up = false,
                                    std::size_t pad = 0);

// Random components of every kind: out of range, NaN, infinities, alpha 0.
std::shared_ptr<qv1::image> noise(std::size_t width, std::size_t height, std::int32_t format, std::uint32_t seed,
                                  bool bottom_up = false, std::size_t pad = 0);

// Writes one ARGB pixel into an image of any format (clamped for integers).
void put(qv1::image& img, std::size_t x, std::size_t logical_y, const qv1::argb_float& p);

} // namespace test_frames

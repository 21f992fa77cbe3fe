#pragma once
// Plain, literal implementations of the engine's algorithms, written as
// directly as they are stated and without any speed work. The engine's fast
// paths are compared against these bit for bit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/image.h"
#include "shared/types.h"
#include "tonvane/histogram.h"

namespace literal {

// lroundf limited to 0 to 255; NaN gives 0 (the engine's decision).
int level(float x);

// Counting with one mutex per counted pixel, rows in parallel; raw counts.
void count_image(const qv1::image& img, std::uint32_t counts[4][256]);
// Scaled bins of an image; false when the image is not analysed.
bool histogram_of(const std::shared_ptr<qv1::image>& img, std::int32_t bins[4][256]);

// Low and high colours with the triple loop over level combinations.
void low_and_high_colors(qv1::histogram_input& h, float lo, float hi);

// One grid colour through curves, stretch, gamma and saturation.
void color(const qv1::histogram_input& h, const qv1::argb_float& in, qv1::argb_float& out, float gamma,
           float saturation);

// The whole table, grid point by grid point, with the literal colour means.
void result_lut(qv1::histogram_input& h, float lo, float hi, float bp, float wp, float gamma, float filmic,
                float sat, std::vector<qv1::argb_float>& table);

// Trilinear look-up reading the table with at().
void process_pixel(const std::vector<qv1::argb_float>& table, const qv1::argb_float& in, qv1::argb_float& out);

// One destination row of the preview reduction, box by box.
void reduce_preview_row(qv1::image& destination, const qv1::image& source, std::size_t a);

} // namespace literal

#pragma once
// Colour analysis of a stored histogram and the 32 × 32 × 32 result table:
// neutralise the colours of the darkest and brightest tones, stretch black and
// white levels, then gamma and saturation in HSL space.

#include <cstddef>
#include <cstdint>

#include "shared/types.h"
#include "tonvane/histogram.h"

namespace qv1 {

inline constexpr std::size_t lut_edge = 32;
inline constexpr std::size_t lut_entries = lut_edge * lut_edge * lut_edge;

// Slider values as the analysis uses them (see tonvane.h for the sliders).
struct lut_settings {
    float lo;      // "Lo-Color" / 100
    float hi;      // "Hi-Color" / 100
    float bp;      // "Black Point"
    float wp;      // "White Point"
    float gamma;   // "Gamma"
    float filmic;  // "Filmic" / 100
    float sat;     // "Saturation" / 100
};

// Fills the table with the identity: entry (i, j, k) is alpha 1, i/31, j/31, k/31.
void fill_identity_lut(argb_float* table);

// Low and high luma levels and the mean colours around them.
void calculate_low_and_high_colors(histogram_input& h, float lo, float hi);
// Black and white levels of the level stretch.
void calculate_black_white_points(histogram_input& h, float bp, float wp, float filmic);
// Byte curves that move the low and high colours onto neutral greys.
void calculate_gray_adjust(histogram_input& h, float filmic);
// One colour through the curves, the stretch, gamma and saturation; writes red,
// green and blue of `out`. Does nothing when `h` is not valid.
void calculate_color(const histogram_input& h, const argb_float& in, argb_float& out, float gamma, float saturation);

// Limits the table build to the x86-64 baseline instructions even where the
// CPU has more, so that tests can compare both builds; off by default.
void set_table_build_baseline_only(bool baseline_only);

// Rebuilds the whole table (lut_entries entries) from `h`, writing the derived
// fields into `h`, and its padded copy for the look-up kernels when `padded`
// is given (lut_padded_entries, lut_kernel.h). Does nothing when `h` is not
// valid.
void calculate_result_lut(histogram_input& h, const lut_settings& s, argb_float* table, argb_float* padded = nullptr);

} // namespace qv1

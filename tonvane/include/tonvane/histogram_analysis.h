#pragma once
// Histogram of a frame: red, green, blue and luma levels, each channel scaled
// so that its peak is 10000. A leading black run of each row, the black pixels
// in as many columns at the row's end, and pixels with alpha 0 or less are left
// out, so that letterbox bars and transparent areas do not weigh on the result.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/image.h"
#include "shared/types.h"
#include "tonvane/histogram.h"
#include "tonvane/levels.h"

namespace qv1 {

// Unscaled counts per channel and level.
struct histogram_counts {
    std::uint32_t counts[histogram_channels][histogram_levels];
};

// Whether the counting routine reads this pixel format (0 to 6).
bool histogram_format_supported(std::int32_t format);

// Counts the logical rows [first_row, end_row) of `img` into `counts` (added
// to what is there). The kernel behind the parallel counting; knows no threads.
void count_histogram_rows(const image& img, std::size_t first_row, std::size_t end_row,
                          histogram_counts& counts);

// Counts the whole image, rows spread over the high-priority global queue with
// one set of counters per band, merged once at the end.
void count_histogram(const image& img, histogram_counts& counts);

// Scales each channel so that its peak is 10000 (single precision, truncated).
void scale_histogram(const histogram_counts& counts, std::int32_t bins[histogram_channels][histogram_levels]);

// An empty pointer, format -1, an unknown format code or a missing buffer give
// a record that is not valid.
histogram_input calculate_histogram_for_input_image(const std::shared_ptr<image>& img);
histogram_output calculate_histogram_for_output_image(const std::shared_ptr<image>& img);

// The histogram of a list of colours: every element counts (no border or alpha
// rule). Components outside 0 to 1 land in levels 0 and 255.
void calculate_histogram_of_colors(const std::vector<argb_float>& colors,
                                   std::int32_t bins[histogram_channels][histogram_levels]);

} // namespace qv1

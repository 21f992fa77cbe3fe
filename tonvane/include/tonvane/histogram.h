#pragma once
// The effect's histogram records. histogram_input is stored byte for byte in
// the component state blob, so its layout is a file format.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "shared/types.h"

namespace qv1 {

inline constexpr int histogram_channels = 4;  // red, green, blue, luma
inline constexpr int histogram_levels = 256;
inline constexpr std::int32_t histogram_peak = 10000;

struct histogram_input {
    std::int32_t bins[histogram_channels][histogram_levels];  // each channel's peak scaled to 10000
    bool valid;
    std::uint8_t padding[3];
    // Derived by every table rebuild from the bins and the sliders.
    std::int32_t low_index;
    std::int32_t high_index;
    argb_float low_color;   // alpha 255, channels 0 to 255
    argb_float high_color;
    std::uint8_t curves[3][histogram_levels];  // grey-adjust curve per red, green, blue
    std::uint8_t reserved[8];
    float black_base;
    float white_base;
    float black_level;
    float white_level;
};

static_assert(std::is_trivially_copyable_v<histogram_input>);
static_assert(sizeof(histogram_input) == 4932);
static_assert(offsetof(histogram_input, valid) == 4096);
static_assert(offsetof(histogram_input, low_index) == 4100);
static_assert(offsetof(histogram_input, high_index) == 4104);
static_assert(offsetof(histogram_input, low_color) == 4108);
static_assert(offsetof(histogram_input, high_color) == 4124);
static_assert(offsetof(histogram_input, curves) == 4140);
static_assert(offsetof(histogram_input, reserved) == 4908);
static_assert(offsetof(histogram_input, black_base) == 4916);
static_assert(offsetof(histogram_input, white_level) == 4928);

// The histogram of a processed preview; never stored.
struct histogram_output {
    std::int32_t bins[histogram_channels][histogram_levels];
    bool valid;
};

// Not valid, low index 0, high index 255, reserved bytes and levels zero. The
// unset bins, colours and curves are zeroed too, so a blob never carries
// leftover memory.
histogram_input make_initial_histogram_input();
histogram_output make_initial_histogram_output();

} // namespace qv1

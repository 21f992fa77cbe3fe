#pragma once
// Grid position of one colour component in the padded table, for the scalar
// kernel; it performs the operations of lut_lanes::locate on one component.

#include "tonvane/lut_kernel.h"

namespace qv1::lut_detail {

// Entry strides of the padded table.
inline constexpr int stride_red = static_cast<int>(lut_padded_edge * lut_padded_edge);
inline constexpr int stride_green = static_cast<int>(lut_padded_edge);

struct axis {
    int lower;
    float f;
};

inline axis locate(float c)
{
    float t = c * 31.0f;
    t = t > 0.0f ? t : 0.0f;  // NaN too
    t = t < 31.0f ? t : 31.0f;
    const int lower = static_cast<int>(t);
    return {lower, t - static_cast<float>(lower)};
}

} // namespace qv1::lut_detail

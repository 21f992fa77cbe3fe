#pragma once
// The table pixel functions, compiled in the instruction set of the including
// file (table_pixels.cpp: SSE2, table_pixels_avx.cpp: AVX).

#include "aex_pixels.h"
#include "table_pixels.h"

#include "tonvane/lut_lanes.h"

namespace qv1 {
namespace {

#if defined(__SSE2__)

template <class Pixel>
PF_Err table_pixel(void* refcon, A_long, A_long, Pixel* in, Pixel* out) noexcept
{
    const auto* padded = static_cast<const argb_float*>(refcon);
    store_lanes(lut_lanes::look_up(padded, load_lanes(in)), out);
    return PF_Err_NONE;
}

inline table_pixel_functions table_pixels_here()
{
    return {table_pixel<PF_Pixel>, table_pixel<PF_Pixel16>};
}

#else

inline table_pixel_functions table_pixels_here()
{
    return {};
}

#endif

} // namespace
} // namespace qv1

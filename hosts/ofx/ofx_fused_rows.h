/*
 * Chooses a per-row pixel function for a source and output depth of 8, 16 or 32 bits; each such
 * function reads four channels per pixel, passes the colour through the padded lookup table with a
 * clamped alpha and stores the result at the output depth.
 */
#pragma once
// The fused rows of every depth pair, compiled in the instruction set of the
// including file (ofx_rows.cpp: SSE2, ofx_rows_avx.cpp: AVX).

#include "ofx_pixels.h"
#include "ofx_rows.h"

#include "tonvane/lut_lanes.h"

#include <cstdint>

namespace tonvane_ofx {
namespace {

#if defined(__SSE2__)

template <class S, class D>
void fused_row(const qv1::argb_float* padded, const void* in, void* out, std::ptrdiff_t n)
{
    const S* s = static_cast<const S*>(in);
    D* d = static_cast<D*>(out);
    for (std::ptrdiff_t i = 0; i < n; ++i, s += 4, d += 4) {
        const __m128 colour = unclamped_lanes(s);
        store_lanes(qv1::lut_lanes::look_up(padded, colour, clamped_alpha(colour, s)), d);
    }
}

template <class S>
fused_row_fn fused_row_to(int output_depth)
{
    switch (output_depth) {
    case 8: return fused_row<S, std::uint8_t>;
    case 16: return fused_row<S, std::uint16_t>;
    case 32: return fused_row<S, float>;
    // Any other depth, here or for the source, yields nullptr, as does every pair in a build
    // without SSE2.
    default: return nullptr;
    }
}

inline fused_row_fn fused_row_for(int source_depth, int output_depth)
{
    switch (source_depth) {
    case 8: return fused_row_to<std::uint8_t>(output_depth);
    case 16: return fused_row_to<std::uint16_t>(output_depth);
    case 32: return fused_row_to<float>(output_depth);
    default: return nullptr;
    }
}

#else

inline fused_row_fn fused_row_for(int, int)
{
    return nullptr;
}

#endif

} // namespace
} // namespace tonvane_ofx

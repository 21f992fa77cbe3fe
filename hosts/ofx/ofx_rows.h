#pragma once
// Fused render rows: host pixels converted (ofx_pixels.h), looked up in the
// effect's padded table with the look-up inlined (tonvane/lut_lanes.h) and
// converted back, in one loop per row. Each pixel comes out as the per-pixel
// path (conversion, process_pixel, conversion) makes it, bit for bit.

#include "shared/types.h"

#include <cstddef>

namespace tonvane_ofx {

// n pixels from `in` to `out`, both packed RGBA rows of their depth.
using fused_row_fn = void (*)(const qv1::argb_float* padded, const void* in, void* out, std::ptrdiff_t n);

// The row for source and output depths of 8, 16 or 32 bits; null for any
// other depth, and where no vector code is built.
fused_row_fn fused_row_sse2(int source_depth, int output_depth);
// Only on CPUs with AVX (qv1::lut_kernel_has_avx).
fused_row_fn fused_row_avx(int source_depth, int output_depth);
// The fastest of them this CPU runs.
fused_row_fn pick_fused_row(int source_depth, int output_depth);

} // namespace tonvane_ofx

#pragma once
// Pixel functions for a component that offers its table (lut_renderer): the
// refcon is the padded table, the look-up is inlined between one conversion
// each way (aex_pixels.h), and nothing else is read per pixel. A pixel comes
// out as ProcessPixel8 and ProcessPixel16 make it through process_pixel, bit
// for bit.

#include "sdk/pf_effect.h"

namespace qv1 {

struct table_pixel_functions {
    PF_IteratePixel8Func pixel8 = nullptr;
    PF_IteratePixel16Func pixel16 = nullptr;
};

// Empty where no vector code is built.
table_pixel_functions table_pixel_functions_sse2();
// Only on CPUs with AVX (lut_kernel_has_avx).
table_pixel_functions table_pixel_functions_avx();
// The fastest of them this CPU runs.
table_pixel_functions pick_table_pixel_functions();

} // namespace qv1

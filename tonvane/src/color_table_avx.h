#pragma once
// Eight grid points per step of the table build; only on CPUs with AVX
// (lut_kernel_has_avx).

#include "shared/types.h"

namespace qv1 {

// One row of 32 entries: red and green fixed, blue from blue[0..31], with
// the powers of their lightness from lightness_power[0..31].
void build_table_row_avx(float red, float green, const float* blue, const float* lightness_power, float saturation,
                         argb_float* out);

} // namespace qv1

#pragma once
// Trilinear look-up of one colour in a 32 × 32 × 32 ARGB table (red slowest,
// blue fastest). The output keeps the input's alpha; the table's alpha is not
// used. Components below 0 (and NaN) read as 0, above 1 as 1, so no index
// leaves the table.
//
// Every kernel performs the same single-precision operations in the same
// order, lane by lane, so all of them give bit-identical results.

#include "shared/types.h"

namespace qv1 {

using lut_kernel_fn = void (*)(const argb_float* table, const argb_float& in, argb_float& out);

// Portable reference kernel.
void apply_lut_scalar(const argb_float* table, const argb_float& in, argb_float& out);
// Four channels per instruction; part of the x86-64 baseline.
void apply_lut_sse2(const argb_float* table, const argb_float& in, argb_float& out);
// Two blue neighbours per instruction; only on CPUs with AVX (see lut_kernel_has_avx).
void apply_lut_avx(const argb_float* table, const argb_float& in, argb_float& out);

bool lut_kernel_has_sse2();
bool lut_kernel_has_avx();

// The fastest kernel this CPU runs, chosen once.
lut_kernel_fn select_lut_kernel();

} // namespace qv1

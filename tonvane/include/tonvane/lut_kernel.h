#pragma once
// Trilinear look-up of one colour in the 32 × 32 × 32 ARGB result table (red
// slowest, blue fastest). The output keeps the input's alpha; the table's
// alpha is not used. Components below 0 (and NaN) read as 0, above 1 as 1, so
// no index leaves the table.
//
// The kernels read a padded copy of the table in which every axis repeats its
// last grid point once more (33 points). The upper neighbour of grid point 31
// is then an entry equal to point 31 itself, which is what the look-up uses
// there, so every point has an upper neighbour at a fixed distance and the
// kernels need no test for the last point.
//
// Every kernel performs the same single-precision operations in the same
// order, lane by lane, so all of them give bit-identical results.

#include <cstddef>

#include "shared/types.h"

namespace qv1 {

inline constexpr std::size_t lut_padded_edge = 33;
inline constexpr std::size_t lut_padded_entries = lut_padded_edge * lut_padded_edge * lut_padded_edge;

// Red slab i (0 to 31) of the padded table from the 32³ table; slab 31 also
// fills the repeated slab 32. Slabs may be padded in parallel.
void pad_lut_slab(const argb_float* table, std::size_t i, argb_float* padded);
// The whole padded table.
void pad_lut(const argb_float* table, argb_float* padded);

using lut_kernel_fn = void (*)(const argb_float* padded, const argb_float& in, argb_float& out);

// Portable reference kernel.
void apply_lut_scalar(const argb_float* padded, const argb_float& in, argb_float& out);
// Four channels per instruction; part of the x86-64 baseline.
void apply_lut_sse2(const argb_float* padded, const argb_float& in, argb_float& out);
// Two blue neighbours per instruction; only on CPUs with AVX (see lut_kernel_has_avx).
void apply_lut_avx(const argb_float* padded, const argb_float& in, argb_float& out);

bool lut_kernel_has_sse2();
bool lut_kernel_has_avx();

// The fastest kernel this CPU runs, chosen once.
lut_kernel_fn select_lut_kernel();

// A kernel over n colours of a row, inlined in the loop: out[i] is what the
// kernel of the same name gives for in[i]. in and out are the same array or
// do not overlap.
using lut_row_fn = void (*)(const argb_float* padded, const argb_float* in, argb_float* out, std::size_t n);

void apply_lut_row_scalar(const argb_float* padded, const argb_float* in, argb_float* out, std::size_t n);
void apply_lut_row_sse2(const argb_float* padded, const argb_float* in, argb_float* out, std::size_t n);
// Only on CPUs with AVX (see lut_kernel_has_avx).
void apply_lut_row_avx(const argb_float* padded, const argb_float* in, argb_float* out, std::size_t n);

// The fastest row kernel this CPU runs, chosen once.
lut_row_fn select_lut_row();

} // namespace qv1

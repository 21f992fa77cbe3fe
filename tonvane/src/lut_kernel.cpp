/*
 * Expands a 32 x 32 x 32 colour table into a padded copy and maps colours through it by trilinear
 * interpolation, one pixel or one row at a time. pad_lut, or pad_lut_slab for each slab, has to
 * run after every change to the table, because the kernels read only the padded copy.
 * select_lut_kernel and select_lut_row pick the AVX, SSE2 or scalar variant on their first call
 * and return that same choice on every later call.
 */
#include "tonvane/lut_kernel.h"

#include <algorithm>

#include "lut_kernel_axis.h"
#include "tonvane/lut_lanes.h"

namespace qv1 {

using lut_detail::axis;
using lut_detail::locate;
using lut_detail::stride_green;
using lut_detail::stride_red;

void pad_lut_slab(const argb_float* table, std::size_t i, argb_float* padded)
{
    // Copies table slab i into padded slab `to`. Rows j past 31 repeat row 31, and entry 32 of
    // each row repeats entry 31. That way the index lower + 1, which the kernels read beside a
    // clamped lower of 31, exists and holds the edge value.
    const auto copy_slab = [&](std::size_t to) {
        argb_float* out = padded + to * stride_red;
        for (std::size_t j = 0; j < lut_padded_edge; ++j) {
            const argb_float* row = table + i * 1024 + std::min<std::size_t>(j, 31) * 32;
            argb_float* dst = out + j * stride_green;
            std::copy(row, row + 32, dst);
            dst[32] = row[31];
        }
    };
    copy_slab(i);
    // Only the last real slab also fills slab 32, so the padded table is complete once slab 31 has
    // been copied.
    if (i == 31)
        copy_slab(32);
}

void pad_lut(const argb_float* table, argb_float* padded)
{
    for (std::size_t i = 0; i < 32; ++i)
        pad_lut_slab(table, i, padded);
}

namespace {

inline argb_float lerp(const argb_float& u, const argb_float& v, float s)
{
    return {(v.alpha - u.alpha) * s + u.alpha, (v.red - u.red) * s + u.red, (v.green - u.green) * s + u.green,
            (v.blue - u.blue) * s + u.blue};
}

} // namespace

void apply_lut_scalar(const argb_float* padded, const argb_float& in, argb_float& out)
{
    // Blends in three steps: four lerps along red, then two along green, then one along blue.
    // Example: red 0.5 gives t 15.5, lower 15 and f 0.5, so the result lies halfway between red
    // entries 15 and 16. Red 1.0 gives lower 31 and f 0, so it reads padded entry 32 with weight
    // zero.
    const axis r = locate(in.red), g = locate(in.green), b = locate(in.blue);
    const argb_float* e = padded + r.lower * stride_red + g.lower * stride_green + b.lower;
    constexpr int dr = stride_red, dg = stride_green, db = 1;
    const argb_float p00 = lerp(e[0], e[dr], r.f);
    const argb_float p10 = lerp(e[dg], e[dr + dg], r.f);
    const argb_float p01 = lerp(e[db], e[dr + db], r.f);
    const argb_float p11 = lerp(e[dg + db], e[dr + dg + db], r.f);
    const argb_float q0 = lerp(p00, p10, g.f);
    const argb_float q1 = lerp(p01, p11, g.f);
    const argb_float result = lerp(q0, q1, b.f);
    // Alpha passes through from the input, and the table's alpha is dropped.
    const float alpha = in.alpha;
    out = {alpha, result.red, result.green, result.blue};
}

void apply_lut_row_scalar(const argb_float* padded, const argb_float* in, argb_float* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        apply_lut_scalar(padded, in[i], out[i]);
}

#if defined(__SSE2__)

void apply_lut_sse2(const argb_float* padded, const argb_float& in, argb_float& out)
{
    // Loads and stores the four floats straight from the struct, in alpha, red, green, blue order.
    _mm_storeu_ps(&out.alpha, lut_lanes::look_up(padded, _mm_loadu_ps(&in.alpha)));
}

void apply_lut_row_sse2(const argb_float* padded, const argb_float* in, argb_float* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        _mm_storeu_ps(&out[i].alpha, lut_lanes::look_up(padded, _mm_loadu_ps(&in[i].alpha)));
}

// Fixed when this file is built, unlike the AVX test, which asks the processor at run time.
bool lut_kernel_has_sse2()
{
    return true;
}

#else

void apply_lut_sse2(const argb_float* padded, const argb_float& in, argb_float& out)
{
    apply_lut_scalar(padded, in, out);
}

void apply_lut_row_sse2(const argb_float* padded, const argb_float* in, argb_float* out, std::size_t n)
{
    apply_lut_row_scalar(padded, in, out, n);
}

bool lut_kernel_has_sse2()
{
    return false;
}

#endif

bool lut_kernel_has_avx()
{
#if defined(__x86_64__) || defined(__i386__)
    // GCC and Clang builtin that queries the running processor.
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

lut_kernel_fn select_lut_kernel()
{
    // Chosen once, on the first call, in the order AVX, then SSE2, then scalar.
    static const lut_kernel_fn chosen = lut_kernel_has_avx() ? apply_lut_avx
                                        : lut_kernel_has_sse2() ? apply_lut_sse2
                                                                : apply_lut_scalar;
    return chosen;
}

lut_row_fn select_lut_row()
{
    static const lut_row_fn chosen = lut_kernel_has_avx() ? apply_lut_row_avx
                                     : lut_kernel_has_sse2() ? apply_lut_row_sse2
                                                             : apply_lut_row_scalar;
    return chosen;
}

} // namespace qv1

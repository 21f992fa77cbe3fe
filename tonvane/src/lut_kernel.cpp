#include "tonvane/lut_kernel.h"

#include <algorithm>

#include "lut_kernel_axis.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv1 {

using lut_detail::axis;
using lut_detail::locate;
using lut_detail::stride_green;
using lut_detail::stride_red;

void pad_lut_slab(const argb_float* table, std::size_t i, argb_float* padded)
{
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
    const float alpha = in.alpha;
    out = {alpha, result.red, result.green, result.blue};
}

#if defined(__SSE2__)

namespace {

inline __m128 lerp4(__m128 u, __m128 v, __m128 s)
{
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(v, u), s), u);
}

} // namespace

void apply_lut_sse2(const argb_float* padded, const argb_float& in, argb_float& out)
{
    const __m128 colour = _mm_loadu_ps(&in.alpha);
    const lut_detail::position p = lut_detail::locate4(colour);
    const float* e = reinterpret_cast<const float*>(reinterpret_cast<const char*>(padded) + p.base);
    constexpr int dr = stride_red * 4, dg = stride_green * 4, db = 4;  // in floats
    const __m128 p00 = lerp4(_mm_loadu_ps(e), _mm_loadu_ps(e + dr), p.fr);
    const __m128 p10 = lerp4(_mm_loadu_ps(e + dg), _mm_loadu_ps(e + dr + dg), p.fr);
    const __m128 p01 = lerp4(_mm_loadu_ps(e + db), _mm_loadu_ps(e + dr + db), p.fr);
    const __m128 p11 = lerp4(_mm_loadu_ps(e + dg + db), _mm_loadu_ps(e + dr + dg + db), p.fr);
    const __m128 result = lerp4(lerp4(p00, p10, p.fg), lerp4(p01, p11, p.fg), p.fb);
    _mm_storeu_ps(&out.alpha, _mm_move_ss(result, colour));  // alpha from the input
}

bool lut_kernel_has_sse2()
{
    return true;
}

#else

void apply_lut_sse2(const argb_float* padded, const argb_float& in, argb_float& out)
{
    apply_lut_scalar(padded, in, out);
}

bool lut_kernel_has_sse2()
{
    return false;
}

#endif

bool lut_kernel_has_avx()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

lut_kernel_fn select_lut_kernel()
{
    static const lut_kernel_fn chosen = lut_kernel_has_avx() ? apply_lut_avx
                                        : lut_kernel_has_sse2() ? apply_lut_sse2
                                                                : apply_lut_scalar;
    return chosen;
}

} // namespace qv1

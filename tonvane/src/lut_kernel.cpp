#include "tonvane/lut_kernel.h"

#include "lut_kernel_axis.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv1 {

using lut_detail::axis;
using lut_detail::locate;

namespace {

inline argb_float lerp(const argb_float& u, const argb_float& v, float s)
{
    return {(v.alpha - u.alpha) * s + u.alpha, (v.red - u.red) * s + u.red, (v.green - u.green) * s + u.green,
            (v.blue - u.blue) * s + u.blue};
}

} // namespace

void apply_lut_scalar(const argb_float* table, const argb_float& in, argb_float& out)
{
    const axis r = locate(in.red), g = locate(in.green), b = locate(in.blue);
    const argb_float* e = table + r.lower * 1024 + g.lower * 32 + b.lower;
    const int dr = r.step * 1024, dg = g.step * 32, db = b.step;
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

void apply_lut_sse2(const argb_float* table, const argb_float& in, argb_float& out)
{
    const __m128 colour = _mm_loadu_ps(&in.alpha);
    const lut_detail::position p = lut_detail::locate4(colour);
    const float* e = reinterpret_cast<const float*>(table) + p.base;
    const int dr = p.dr, dg = p.dg, db = p.db;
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

void apply_lut_sse2(const argb_float* table, const argb_float& in, argb_float& out)
{
    apply_lut_scalar(table, in, out);
}

bool lut_kernel_has_sse2()
{
    return false;
}

#endif

lut_kernel_fn select_lut_kernel()
{
    static const lut_kernel_fn chosen = lut_kernel_has_avx() ? apply_lut_avx
                                        : lut_kernel_has_sse2() ? apply_lut_sse2
                                                                : apply_lut_scalar;
    return chosen;
}

} // namespace qv1

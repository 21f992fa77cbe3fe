// Built with -mavx; reached only where lut_kernel_has_avx() (baseline code) says so.
#include "tonvane/lut_kernel.h"

#include "lut_kernel_axis.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace qv1 {

#if defined(__AVX__)

namespace {

inline __m256 lerp8(__m256 u, __m256 v, __m256 s)
{
    return _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(v, u), s), u);
}

} // namespace

void apply_lut_avx(const argb_float* padded, const argb_float& in, argb_float& out)
{
    const __m128 colour = _mm_loadu_ps(&in.alpha);
    const lut_detail::position p = lut_detail::locate4(colour);
    const float* e = reinterpret_cast<const float*>(reinterpret_cast<const char*>(padded) + p.base);
    constexpr int dr = lut_detail::stride_red * 4, dg = lut_detail::stride_green * 4;  // in floats
    const __m256 fr = _mm256_set_m128(p.fr, p.fr), fg = _mm256_set_m128(p.fg, p.fg);
    // Lanes 0-3: blue lower, lanes 4-7: blue upper (its neighbour in memory).
    const __m256 pl = lerp8(_mm256_loadu_ps(e), _mm256_loadu_ps(e + dr), fr);
    const __m256 pu = lerp8(_mm256_loadu_ps(e + dg), _mm256_loadu_ps(e + dr + dg), fr);
    const __m256 q = lerp8(pl, pu, fg);
    const __m128 q0 = _mm256_castps256_ps128(q), q1 = _mm256_extractf128_ps(q, 1);
    const __m128 result = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(q1, q0), p.fb), q0);
    _mm_storeu_ps(&out.alpha, _mm_blend_ps(result, colour, 1));  // alpha from the input
}

#else

void apply_lut_avx(const argb_float* padded, const argb_float& in, argb_float& out)
{
    apply_lut_scalar(padded, in, out);
}

#endif

} // namespace qv1

// Built with -mavx; reached only through lut_kernel_has_avx().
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

// Entries (blue lower, blue upper) side by side. At the last blue grid point
// both are the same entry, and entry 32 of the row may not exist.
inline __m256 load_blue_pair(const float* e, bool last)
{
    if (!last)
        return _mm256_loadu_ps(e);
    const __m256 v = _mm256_loadu_ps(e - 4);
    return _mm256_permute2f128_ps(v, v, 0x11);
}

} // namespace

void apply_lut_avx(const argb_float* table, const argb_float& in, argb_float& out)
{
    const __m128 colour = _mm_loadu_ps(&in.alpha);
    const lut_detail::position p = lut_detail::locate4(colour);
    const float* e = reinterpret_cast<const float*>(table) + p.base;
    const bool last = p.db == 0;
    const __m256 fr = _mm256_set_m128(p.fr, p.fr), fg = _mm256_set_m128(p.fg, p.fg);
    // Lanes 0-3: blue lower, lanes 4-7: blue upper.
    const __m256 pl = lerp8(load_blue_pair(e, last), load_blue_pair(e + p.dr, last), fr);
    const __m256 pu = lerp8(load_blue_pair(e + p.dg, last), load_blue_pair(e + p.dr + p.dg, last), fr);
    const __m256 q = lerp8(pl, pu, fg);
    const __m128 q0 = _mm256_castps256_ps128(q), q1 = _mm256_extractf128_ps(q, 1);
    const __m128 result = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(q1, q0), p.fb), q0);
    _mm_storeu_ps(&out.alpha, _mm_blend_ps(result, colour, 1));  // alpha from the input
}

bool lut_kernel_has_avx()
{
    return __builtin_cpu_supports("avx");
}

#else

void apply_lut_avx(const argb_float* table, const argb_float& in, argb_float& out)
{
    apply_lut_scalar(table, in, out);
}

bool lut_kernel_has_avx()
{
    return false;
}

#endif

} // namespace qv1

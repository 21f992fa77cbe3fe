#pragma once
// Grid position of the colour components, shared by the table kernels. The
// scalar and the vector form perform the same operations on each component.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv1::lut_detail {

struct axis {
    int lower;
    int step;  // 1, or 0 at the last grid point
    float f;
};

inline axis locate(float c)
{
    float t = c * 31.0f;
    t = t > 0.0f ? t : 0.0f;  // NaN too
    t = t < 31.0f ? t : 31.0f;
    const int lower = static_cast<int>(t);
    return {lower, lower < 31 ? 1 : 0, t - static_cast<float>(lower)};
}

#if defined(__SSE2__)

// All three components at once, lanes alpha, red, green, blue. Offsets are in
// floats from the table's start (4 floats per entry).
struct position {
    int base;              // entry (red lower, green lower, blue lower)
    int dr, dg, db;        // to the upper neighbour along each axis, 0 at the last grid point
    __m128 fr, fg, fb;     // fractions, broadcast
};

// Constants read from memory: one operand each instead of being rebuilt per call.
alignas(16) inline constexpr float grid_max[4] = {31.0f, 31.0f, 31.0f, 31.0f};
alignas(16) inline constexpr int last_lower[4] = {31, 31, 31, 31};
alignas(16) inline constexpr int entry_stride[4] = {0, 1024, 32, 1};  // alpha, red, green, blue

inline position locate4(__m128 argb)
{
    const __m128 limit = _mm_load_ps(grid_max);
    __m128 t = _mm_mul_ps(argb, limit);
    t = _mm_max_ps(t, _mm_setzero_ps());  // t > 0 ? t : 0, so NaN gives 0
    t = _mm_min_ps(t, limit);
    const __m128i lower = _mm_cvttps_epi32(t);
    const __m128 f = _mm_sub_ps(t, _mm_cvtepi32_ps(lower));
    // Products of at most 31 × 1024 fit 16 bits.
    const __m128i stride = _mm_load_si128(reinterpret_cast<const __m128i*>(entry_stride));
    const __m128i offset = _mm_slli_epi32(_mm_mullo_epi16(lower, stride), 2);  // in floats
    __m128i sum = _mm_add_epi32(offset, _mm_shuffle_epi32(offset, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128i not_last = _mm_cmplt_epi32(lower, _mm_load_si128(reinterpret_cast<const __m128i*>(last_lower)));
    const __m128i step = _mm_slli_epi32(_mm_and_si128(not_last, stride), 2);
    position p;
    p.base = _mm_cvtsi128_si32(sum);
    p.dr = _mm_cvtsi128_si32(_mm_shuffle_epi32(step, _MM_SHUFFLE(1, 1, 1, 1)));
    p.dg = _mm_cvtsi128_si32(_mm_shuffle_epi32(step, _MM_SHUFFLE(2, 2, 2, 2)));
    p.db = _mm_cvtsi128_si32(_mm_shuffle_epi32(step, _MM_SHUFFLE(3, 3, 3, 3)));
    p.fr = _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1));
    p.fg = _mm_shuffle_ps(f, f, _MM_SHUFFLE(2, 2, 2, 2));
    p.fb = _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 3, 3, 3));
    return p;
}

#endif

} // namespace qv1::lut_detail

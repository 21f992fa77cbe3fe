#pragma once
// Grid position of the colour components in the padded table, shared by the
// table kernels. The scalar and the vector form perform the same operations
// on each component.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Unnamed namespace: each kernel file compiles its own copy with its own
// instruction set, so the linker never hands one file's AVX copy to another.
namespace qv1::lut_detail {
namespace {

// Entry strides of the padded table.
inline constexpr int stride_red = 33 * 33;
inline constexpr int stride_green = 33;

struct axis {
    int lower;
    float f;
};

inline axis locate(float c)
{
    float t = c * 31.0f;
    t = t > 0.0f ? t : 0.0f;  // NaN too
    t = t < 31.0f ? t : 31.0f;
    const int lower = static_cast<int>(t);
    return {lower, t - static_cast<float>(lower)};
}

#if defined(__SSE2__)

// All three components at once, lanes alpha, red, green, blue.
struct position {
    int base;           // byte offset of entry (red lower, green lower, blue lower)
    __m128 fr, fg, fb;  // fractions, broadcast
};

alignas(16) inline constexpr float grid_max[4] = {31.0f, 31.0f, 31.0f, 31.0f};
// Byte strides per lane (alpha, red, green, blue); each fits 16 bits.
alignas(16) inline constexpr int byte_stride[4] = {0, stride_red * 16, stride_green * 16, 16};

inline position locate4(__m128 argb)
{
    const __m128 limit = _mm_load_ps(grid_max);
    __m128 t = _mm_mul_ps(argb, limit);
    t = _mm_max_ps(t, _mm_setzero_ps());  // t > 0 ? t : 0, so NaN gives 0
    t = _mm_min_ps(t, limit);
    const __m128i lower = _mm_cvttps_epi32(t);
    const __m128 f = _mm_sub_ps(t, _mm_cvtepi32_ps(lower));
    const __m128i offset = _mm_madd_epi16(lower, _mm_load_si128(reinterpret_cast<const __m128i*>(byte_stride)));
    __m128i sum = _mm_add_epi32(offset, _mm_shuffle_epi32(offset, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    position p;
    p.base = _mm_cvtsi128_si32(sum);
    p.fr = _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1));
    p.fg = _mm_shuffle_ps(f, f, _MM_SHUFFLE(2, 2, 2, 2));
    p.fb = _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 3, 3, 3));
    return p;
}

#endif

} // namespace
} // namespace qv1::lut_detail

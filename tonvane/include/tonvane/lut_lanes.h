#pragma once
// The table look-up of lut_kernel.h on one colour held in a vector register,
// for row loops to inline: the engine's rows and the adapters' rows convert a
// pixel, look it up and convert it back in one loop, with no call per pixel.
//
// A file built with AVX gets the AVX form, any other x86-64 file the SSE2
// form; both perform the scalar kernel's operations in its order, so every
// form gives the same bits. Only files that run where lut_kernel_has_avx()
// says so may be built with AVX.
//
// Everything is in an unnamed namespace: each file keeps its own copy in its
// own instruction set, so the linker never hands one file's AVX code to a
// file that must run without it.

#include "tonvane/lut_kernel.h"

#if defined(__SSE2__)

#if defined(__AVX__)
#include <immintrin.h>
#else
#include <emmintrin.h>
#endif

namespace qv1::lut_lanes {
namespace {

// Entry strides of the padded table.
inline constexpr int stride_red = static_cast<int>(lut_padded_edge * lut_padded_edge);
inline constexpr int stride_green = static_cast<int>(lut_padded_edge);

// Grid position of a colour: lanes alpha, red, green, blue.
struct position {
    unsigned base;  // byte offset of entry (red lower, green lower, blue lower)
    __m128 f;       // fractions in lanes red, green, blue
};

alignas(16) inline constexpr float grid_max[4] = {31.0f, 31.0f, 31.0f, 31.0f};
// Byte strides per 16-bit lane (alpha, red, green, blue, twice).
static_assert(stride_red * 16 <= 32767, "a stride must fit a signed 16-bit lane");
alignas(16) inline constexpr short byte_stride[8] = {0, stride_red * 16, stride_green * 16, 16,
                                                     0, stride_red * 16, stride_green * 16, 16};

// t := c × 31 limited to 0 to 31 (NaN to 0), lower := t truncated, f := t − lower.
inline position locate(__m128 argb)
{
    const __m128 limit = _mm_load_ps(grid_max);
    __m128 t = _mm_mul_ps(argb, limit);
    t = _mm_max_ps(t, _mm_setzero_ps());  // t > 0 ? t : 0, so NaN gives 0
    t = _mm_min_ps(t, limit);
    const __m128i lower = _mm_cvttps_epi32(t);
    const __m128 f = _mm_sub_ps(t, _mm_cvtepi32_ps(lower));
    // Indices as 16-bit lanes: one multiply-add gives alpha·0 + red·stride and
    // green·stride + blue·16, one add the offset.
    const __m128i pairs = _mm_madd_epi16(_mm_packs_epi32(lower, lower),
                                         _mm_load_si128(reinterpret_cast<const __m128i*>(byte_stride)));
    const __m128i sum = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 3, 0, 1)));
    return {static_cast<unsigned>(_mm_cvtsi128_si32(sum)), f};
}

inline __m128 lerp4(__m128 u, __m128 v, __m128 s)
{
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(v, u), s), u);
}

#if defined(__AVX__)

inline __m256 lerp8(__m256 u, __m256 v, __m256 s)
{
    return _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(v, u), s), u);
}

// The colour `at` looked up in the padded table, with the alpha lane of
// `alpha`. Two blue neighbours per instruction.
inline __m128 look_up(const argb_float* padded, __m128 at, __m128 alpha)
{
    const position p = locate(at);
    const float* e = reinterpret_cast<const float*>(reinterpret_cast<const char*>(padded) + p.base);
    constexpr int dr = stride_red * 4, dg = stride_green * 4;  // in floats
    const __m256 f = _mm256_set_m128(p.f, p.f);
    const __m256 fr = _mm256_permute_ps(f, _MM_SHUFFLE(1, 1, 1, 1)), fg = _mm256_permute_ps(f, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 fb = _mm_permute_ps(p.f, _MM_SHUFFLE(3, 3, 3, 3));
    // Lanes 0-3: blue lower, lanes 4-7: blue upper (its neighbour in memory).
    const __m256 pl = lerp8(_mm256_loadu_ps(e), _mm256_loadu_ps(e + dr), fr);
    const __m256 pu = lerp8(_mm256_loadu_ps(e + dg), _mm256_loadu_ps(e + dr + dg), fr);
    const __m256 q = lerp8(pl, pu, fg);
    const __m128 q0 = _mm256_castps256_ps128(q), q1 = _mm256_extractf128_ps(q, 1);
    return _mm_blend_ps(lerp4(q0, q1, fb), alpha, 1);
}

#else

// The colour `at` looked up in the padded table, with the alpha lane of
// `alpha`. Four channels per instruction.
inline __m128 look_up(const argb_float* padded, __m128 at, __m128 alpha)
{
    const position p = locate(at);
    const float* e = reinterpret_cast<const float*>(reinterpret_cast<const char*>(padded) + p.base);
    constexpr int dr = stride_red * 4, dg = stride_green * 4, db = 4;  // in floats
    const __m128 fr = _mm_shuffle_ps(p.f, p.f, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 fg = _mm_shuffle_ps(p.f, p.f, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 fb = _mm_shuffle_ps(p.f, p.f, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 p00 = lerp4(_mm_loadu_ps(e), _mm_loadu_ps(e + dr), fr);
    const __m128 p10 = lerp4(_mm_loadu_ps(e + dg), _mm_loadu_ps(e + dr + dg), fr);
    const __m128 p01 = lerp4(_mm_loadu_ps(e + db), _mm_loadu_ps(e + dr + db), fr);
    const __m128 p11 = lerp4(_mm_loadu_ps(e + dg + db), _mm_loadu_ps(e + dr + dg + db), fr);
    const __m128 result = lerp4(lerp4(p00, p10, fg), lerp4(p01, p11, fg), fb);
    return _mm_move_ss(result, alpha);
}

#endif

// The colour looked up in the padded table; the alpha lane is the input's.
// Components are read as the scalar kernel reads them: below 0 (and NaN) as
// 0, above 1 as 1, so a caller that clamps its colours to 0..1 anyway may
// pass them unclamped as `at` and clamp only the alpha it keeps, off the path
// to the table.
inline __m128 look_up(const argb_float* padded, __m128 argb)
{
    return look_up(padded, argb, argb);
}

} // namespace
} // namespace qv1::lut_lanes

#endif

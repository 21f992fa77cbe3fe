#pragma once
// Host pixels (R, G, B, A of 8-bit, 16-bit or float channels) to the effect's
// colour (A, R, G, B) and back, for the render's rows:
// - 8 and 16 bits enter as channel / 255 and channel / 65535;
// - floats enter clamped to 0..1, a NaN stays NaN for the transform to decide;
// - integer channels leave rounded to nearest and clamped (NaN as 0), so a
//   value just over white cannot wrap to black; floats leave as they are.
//
// In an unnamed namespace for the reason lut_lanes.h gives.

#include "shared/types.h"
#include "tonvane/lut_lanes.h"  // and the intrinsics of this file's instruction set

#include <cstdint>
#include <cstring>

namespace tonvane_ofx {
namespace {

// The largest float below 0.5: v + 0.5 would round 0.49999997 up to 1.
inline constexpr float round_half = 0.49999997f;

inline float load(std::uint8_t c) { return c * (1.f / 255.f); }
inline float load(std::uint16_t c) { return c * (1.f / 65535.f); }
inline float load(float c) { return c < 0.f ? 0.f : (c > 1.f ? 1.f : c); }

#if defined(__SSE2__)

// Four channels (R, G, B, A) as ints, scaled, reordered to (A, R, G, B):
// the conversion is exact and the multiply the scalar one.
inline __m128 scaled_argb(__m128i rgba, float scale)
{
    const __m128 v = _mm_mul_ps(_mm_cvtepi32_ps(rgba), _mm_set1_ps(scale));
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 1, 0, 3));
}

inline __m128 load_lanes(const std::uint8_t* in)
{
    std::int32_t packed;
    std::memcpy(&packed, in, sizeof packed);
    const __m128i zero = _mm_setzero_si128();
    return scaled_argb(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero), 1.f / 255.f);
}

inline __m128 load_lanes(const std::uint16_t* in)
{
    const __m128i channels = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    return scaled_argb(_mm_unpacklo_epi16(channels, _mm_setzero_si128()), 1.f / 65535.f);
}

// Float channels reordered but not clamped: the table reads red, green and
// blue as their clamped values (lut_lanes::look_up).
inline __m128 unclamped_lanes(const float* in)
{
    const __m128 rgba = _mm_loadu_ps(in);
    return _mm_shuffle_ps(rgba, rgba, _MM_SHUFFLE(2, 1, 0, 3));
}

inline __m128 clamped(__m128 argb)
{
    // max and min answer their second operand for a NaN, so a NaN stays NaN.
    return _mm_min_ps(_mm_set1_ps(1.f), _mm_max_ps(_mm_setzero_ps(), argb));
}

inline __m128 load_lanes(const float* in)
{
    return clamped(unclamped_lanes(in));
}

// Integer channels are within 0..1 already.
template <class S>
inline __m128 unclamped_lanes(const S* in)
{
    return load_lanes(in);
}

template <class S>
inline __m128 clamped_alpha(__m128 colour, const S*)
{
    return colour;
}

inline __m128 clamped_alpha(__m128 colour, const float*)
{
    return clamped(colour);
}

// (A, R, G, B) to (R, G, B, A) ints: limited to 1 first (min keeps a NaN),
// then × full + round_half, truncated. The pack that follows saturates what
// is below 0: negative values, and NaN, which truncates to the most negative
// int.
inline __m128i quantise_lanes(__m128 argb, float full)
{
    const __m128 rgba = _mm_shuffle_ps(argb, argb, _MM_SHUFFLE(0, 3, 2, 1));
    const __m128 v = _mm_min_ps(_mm_set1_ps(1.f), rgba);
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(full)), _mm_set1_ps(round_half)));
}

inline std::int32_t packed_bytes(__m128i q)
{
    return _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), _mm_setzero_si128()));
}

inline void store_lanes(__m128 argb, std::uint8_t* out)
{
    const std::int32_t packed = packed_bytes(quantise_lanes(argb, 255.f));
    std::memcpy(out, &packed, sizeof packed);
}

#if defined(__AVX__)

inline void store_lanes(__m128 argb, std::uint16_t* out)
{
    // Unsigned saturation, which SSE2 lacks.
    const __m128i q = quantise_lanes(argb, 65535.f);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi32(q, q));
}

#else

inline void store_lanes(__m128 argb, std::uint16_t* out)
{
    // Clamped below too (max answers 0 for a NaN): sign-extended low halves
    // of 0..65535 then pack without saturating.
    const __m128i q = quantise_lanes(_mm_max_ps(argb, _mm_setzero_ps()), 65535.f);
    const __m128i halves = _mm_srai_epi32(_mm_slli_epi32(q, 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(halves, halves));
}

#endif

inline void store_lanes(__m128 argb, float* out)
{
    _mm_storeu_ps(out, _mm_shuffle_ps(argb, argb, _MM_SHUFFLE(0, 3, 2, 1)));
}

// The colour is written in one 16-byte store: the transform reads it with one
// 16-byte load, which four separate float stores would stall.
template <class S>
inline void load_pixel(const S* in, qv1::argb_float& colour)
{
    _mm_storeu_ps(&colour.alpha, load_lanes(in));
}

template <class D>
inline void store_pixel(const qv1::argb_float& colour, D* out)
{
    store_lanes(_mm_loadu_ps(&colour.alpha), out);
}

#else

template <class T, unsigned Full>
inline T quantise(float v)
{
    if (!(v > 0.f))
        return 0;
    if (v >= 1.f)
        return static_cast<T>(Full);
    return static_cast<T>(v * static_cast<float>(Full) + round_half);
}
inline void store(float v, std::uint8_t& c) { c = quantise<std::uint8_t, 255>(v); }
inline void store(float v, std::uint16_t& c) { c = quantise<std::uint16_t, 65535>(v); }
inline void store(float v, float& c) { c = v; }

template <class S>
inline void load_pixel(const S* in, qv1::argb_float& colour)
{
    colour = {load(in[3]), load(in[0]), load(in[1]), load(in[2])};
}

template <class D>
inline void store_pixel(const qv1::argb_float& colour, D* out)
{
    store(colour.red, out[0]);
    store(colour.green, out[1]);
    store(colour.blue, out[2]);
    store(colour.alpha, out[3]);
}

#endif

} // namespace
} // namespace tonvane_ofx

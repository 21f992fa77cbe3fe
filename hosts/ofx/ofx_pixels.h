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

inline __m128 load_lanes(const float* in)
{
    const __m128 rgba = _mm_loadu_ps(in);
    const __m128 argb = _mm_shuffle_ps(rgba, rgba, _MM_SHUFFLE(2, 1, 0, 3));
    // max and min answer their second operand for a NaN, so a NaN stays NaN.
    return _mm_min_ps(_mm_set1_ps(1.f), _mm_max_ps(_mm_setzero_ps(), argb));
}

// (A, R, G, B) to (R, G, B, A) ints: clamped to 0..1 first (max answers 0
// for a NaN), then × full + round_half, truncated.
inline __m128i quantise_lanes(__m128 argb, float full)
{
    const __m128 rgba = _mm_shuffle_ps(argb, argb, _MM_SHUFFLE(0, 3, 2, 1));
    const __m128 v = _mm_min_ps(_mm_max_ps(rgba, _mm_setzero_ps()), _mm_set1_ps(1.f));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(full)), _mm_set1_ps(round_half)));
}

#if defined(__AVX__)

// The low byte or the low two bytes of each lane, in one shuffle.
alignas(16) inline constexpr std::int8_t low_bytes[16] = {0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
alignas(16) inline constexpr std::int8_t low_halves[16] = {0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1};

inline void store_lanes(__m128 argb, std::uint8_t* out)
{
    const __m128i q = quantise_lanes(argb, 255.f);
    const std::int32_t packed =
        _mm_cvtsi128_si32(_mm_shuffle_epi8(q, _mm_load_si128(reinterpret_cast<const __m128i*>(low_bytes))));
    std::memcpy(out, &packed, sizeof packed);
}

inline void store_lanes(__m128 argb, std::uint16_t* out)
{
    const __m128i q = quantise_lanes(argb, 65535.f);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                     _mm_shuffle_epi8(q, _mm_load_si128(reinterpret_cast<const __m128i*>(low_halves))));
}

#else

inline void store_lanes(__m128 argb, std::uint8_t* out)
{
    const __m128i q = quantise_lanes(argb, 255.f);
    const std::int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), _mm_setzero_si128()));
    std::memcpy(out, &packed, sizeof packed);
}

inline void store_lanes(__m128 argb, std::uint16_t* out)
{
    // Sign-extended low halves pack without saturating.
    const __m128i q = quantise_lanes(argb, 65535.f);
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

#pragma once
// The host's 8- and 16-bit pixels (alpha, red, green, blue: the transform's
// order) to float colours and back, for the pixel functions:
// - 8 bits enter as channel × (1/255), 16 bits as channel × (1/32767), the
//   host's 16-bit white 32768 thus slightly above 1;
// - channels leave × 255 or × 32767, rounded to nearest (halves away from
//   zero), with the low 8 or 16 bits kept as the host's integer conversion
//   keeps them; a value no int32 holds (NaN, inf) becomes 0.
//
// In an unnamed namespace for the reason lut_lanes.h gives.

#include "sdk/pf_effect.h"
#include "tonvane/lut_lanes.h"  // and the intrinsics of this file's instruction set

#include <cstdint>
#include <cstring>

namespace qv1 {
namespace {

inline constexpr float scale_in(const PF_Pixel*) { return 1.0f / 255.0f; }
inline constexpr float scale_in(const PF_Pixel16*) { return 1.0f / 32767.0f; }
inline constexpr float scale_out(const PF_Pixel*) { return 255.0f; }
inline constexpr float scale_out(const PF_Pixel16*) { return 32767.0f; }
// The largest float below 0.5: v + 0.5 would round 0.49999997 up to 1.
inline constexpr float round_half = 0.49999997f;

// v rounded to nearest, truncated toward zero, low bits kept; 0 for what no
// int32 holds.
inline std::uint32_t rounded_low_bits(float v)
{
    const float r = v + (v < 0.0f ? -round_half : round_half);
    if (!(r > -2147483648.0f && r < 2147483648.0f))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(r));
}

#if defined(__SSE2__)

// Host channels as four ints.
inline __m128i channels(const PF_Pixel* p)
{
    std::int32_t packed;
    std::memcpy(&packed, p, sizeof packed);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero);
}

inline __m128i channels(const PF_Pixel16* p)
{
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

template <class Pixel>
inline __m128 load_lanes(const Pixel* p)
{
    return _mm_mul_ps(_mm_cvtepi32_ps(channels(p)), _mm_set1_ps(scale_in(p)));
}

// rounded_low_bits on four lanes: out-of-range lanes and NaN come as
// 0x80000000 from the truncating conversion, whose low bits are 0.
inline __m128i rounded_lanes(__m128 colour, float scale)
{
    const __m128 v = _mm_mul_ps(colour, _mm_set1_ps(scale));
    const __m128 half = _mm_or_ps(_mm_and_ps(v, _mm_set1_ps(-0.0f)), _mm_set1_ps(round_half));
    return _mm_cvttps_epi32(_mm_add_ps(v, half));
}

inline void store_lanes(__m128 colour, PF_Pixel* p)
{
    const __m128i bytes = _mm_and_si128(rounded_lanes(colour, scale_out(p)), _mm_set1_epi32(0xff));
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), _mm_setzero_si128());
    const std::int32_t out = _mm_cvtsi128_si32(packed);
    std::memcpy(p, &out, sizeof out);
}

inline void store_lanes(__m128 colour, PF_Pixel16* p)
{
    // Sign-extended low halves pack without saturating.
    const __m128i v = rounded_lanes(colour, scale_out(p));
    const __m128i halves = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(halves, halves));
}

#endif

} // namespace
} // namespace qv1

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

inline constexpr float scale8_in = 1.0f / 255.0f;
inline constexpr float scale16_in = 1.0f / 32767.0f;
inline constexpr float scale8_out = 255.0f;
inline constexpr float scale16_out = 32767.0f;
inline constexpr float scale_in(const PF_Pixel*) { return scale8_in; }
inline constexpr float scale_in(const PF_Pixel16*) { return scale16_in; }
inline constexpr float scale_out(const PF_Pixel*) { return scale8_out; }
inline constexpr float scale_out(const PF_Pixel16*) { return scale16_out; }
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

// Vector constants, read by the instructions that use them: a pixel function
// runs once per pixel, so nothing stays in a register from one to the next.
alignas(16) inline constexpr float in8[4] = {scale8_in, scale8_in, scale8_in, scale8_in};
alignas(16) inline constexpr float in16[4] = {scale16_in, scale16_in, scale16_in, scale16_in};
alignas(16) inline constexpr float out8[4] = {scale8_out, scale8_out, scale8_out, scale8_out};
alignas(16) inline constexpr float out16[4] = {scale16_out, scale16_out, scale16_out, scale16_out};
alignas(16) inline constexpr float sign_bits[4] = {-0.0f, -0.0f, -0.0f, -0.0f};
alignas(16) inline constexpr float halves[4] = {round_half, round_half, round_half, round_half};

inline __m128 load4(const float (&v)[4])
{
    return _mm_load_ps(v);
}

// Host channels as four floats.
inline __m128 channels(const PF_Pixel* p)
{
    std::int32_t packed;
    std::memcpy(&packed, p, sizeof packed);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero));
}

inline __m128 channels(const PF_Pixel16* p)
{
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128()));
}

inline __m128 load_lanes(const PF_Pixel* p)
{
    return _mm_mul_ps(channels(p), load4(in8));
}

inline __m128 load_lanes(const PF_Pixel16* p)
{
    return _mm_mul_ps(channels(p), load4(in16));
}

// rounded_low_bits on four lanes: out-of-range lanes and NaN come as
// 0x80000000 from the truncating conversion, whose low bits are 0.
inline __m128i rounded_lanes(__m128 v)
{
    const __m128 half = _mm_or_ps(_mm_and_ps(v, load4(sign_bits)), load4(halves));
    return _mm_cvttps_epi32(_mm_add_ps(v, half));
}

#if defined(__AVX__)

// The low byte or the low two bytes of each lane, in one shuffle.
alignas(16) inline constexpr std::int8_t low_bytes[16] = {0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
alignas(16) inline constexpr std::int8_t low_halves[16] = {0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1};

inline void store_lanes(__m128 colour, PF_Pixel* p)
{
    const __m128i v = rounded_lanes(_mm_mul_ps(colour, load4(out8)));
    const __m128i packed = _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(low_bytes)));
    const std::int32_t out = _mm_cvtsi128_si32(packed);
    std::memcpy(p, &out, sizeof out);
}

inline void store_lanes(__m128 colour, PF_Pixel16* p)
{
    const __m128i v = rounded_lanes(_mm_mul_ps(colour, load4(out16)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p),
                     _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(low_halves))));
}

#else

inline void store_lanes(__m128 colour, PF_Pixel* p)
{
    const __m128i v = rounded_lanes(_mm_mul_ps(colour, load4(out8)));
    const __m128i bytes = _mm_and_si128(v, _mm_set1_epi32(0xff));
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), _mm_setzero_si128());
    const std::int32_t out = _mm_cvtsi128_si32(packed);
    std::memcpy(p, &out, sizeof out);
}

inline void store_lanes(__m128 colour, PF_Pixel16* p)
{
    // Sign-extended low halves pack without saturating.
    const __m128i v = rounded_lanes(_mm_mul_ps(colour, load4(out16)));
    const __m128i halves16 = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(halves16, halves16));
}

#endif

#endif

} // namespace
} // namespace qv1

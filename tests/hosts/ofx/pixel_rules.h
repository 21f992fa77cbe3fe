#pragma once
// The render's pixel conversions written out channel by channel, as the
// tests' reference: host RGBA of 8, 16 or 32 bits to the effect's ARGB colour
// and back.

#include "shared/types.h"

#include <cstdint>
#include <cstring>

namespace pixel_rules {

inline float channel_in(const unsigned char* p, int depth, int c)
{
    if (depth == 8)
        return p[c] * (1.f / 255.f);
    if (depth == 16) {
        std::uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return v * (1.f / 65535.f);
    }
    float v;
    std::memcpy(&v, p + 4 * c, 4);
    return v < 0.f ? 0.f : (v > 1.f ? 1.f : v);  // a NaN stays NaN
}

// Rounded to nearest, clamped, NaN as 0.
inline unsigned quantised(float v, unsigned full)
{
    if (!(v > 0.f))
        return 0;
    if (v >= 1.f)
        return full;
    return static_cast<unsigned>(v * static_cast<float>(full) + 0.49999997f);
}

inline void channel_out(float v, int depth, int c, unsigned char* p)
{
    if (depth == 8) {
        p[c] = static_cast<unsigned char>(quantised(v, 255));
    } else if (depth == 16) {
        const auto q = static_cast<std::uint16_t>(quantised(v, 65535));
        std::memcpy(p + 2 * c, &q, 2);
    } else {
        std::memcpy(p + 4 * c, &v, 4);
    }
}

inline qv1::argb_float colour_of(const unsigned char* p, int depth)
{
    return {channel_in(p, depth, 3), channel_in(p, depth, 0), channel_in(p, depth, 1), channel_in(p, depth, 2)};
}

inline void store_colour(const qv1::argb_float& colour, int depth, unsigned char* p)
{
    channel_out(colour.red, depth, 0, p);
    channel_out(colour.green, depth, 1, p);
    channel_out(colour.blue, depth, 2, p);
    channel_out(colour.alpha, depth, 3, p);
}

// Bytes of one pixel of the depth.
inline int pixel_bytes(int depth)
{
    return depth / 2;
}

} // namespace pixel_rules

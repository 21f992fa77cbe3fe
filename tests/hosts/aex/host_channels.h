#pragma once
// The pixel functions' conversions written out, as the tests' reference.

#include "pf_effect.h"

#include <cmath>
#include <cstdint>

namespace host_channels {

inline constexpr float in8 = 1.0f / 255.0f;
inline constexpr float in16 = 1.0f / 32767.0f;

// The way back: v rounded to the nearest integer (halves away from zero),
// with the low bits kept as the host's integer conversion keeps them; 0 for
// what no int32 holds.
template <class Channel>
Channel back(float v)
{
    const double r = std::round(static_cast<double>(v));
    if (!(r > -2147483648.0 && r < 2147483648.0))
        return 0;
    return static_cast<Channel>(static_cast<std::uint32_t>(static_cast<std::int32_t>(r)));
}

inline PF_Pixel8 back8(float alpha, float red, float green, float blue)
{
    return {back<A_u_char>(alpha * 255.0f), back<A_u_char>(red * 255.0f), back<A_u_char>(green * 255.0f),
            back<A_u_char>(blue * 255.0f)};
}

inline PF_Pixel16 back16(float alpha, float red, float green, float blue)
{
    return {back<A_u_short>(alpha * 32767.0f), back<A_u_short>(red * 32767.0f), back<A_u_short>(green * 32767.0f),
            back<A_u_short>(blue * 32767.0f)};
}

} // namespace host_channels

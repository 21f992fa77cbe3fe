/*
 * An 8-bit RGBA colour with helpers that read channels as fractions, plus a set of named constant
 * colours.
 */
#pragma once

#include "vstgui/lib/vstguibase.h"

#include <cstdint>

namespace VSTGUI {

struct CColor {
    // Every member defaults to 255, so a default colour is opaque white.
    constexpr CColor() = default;
    constexpr CColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) : red(r), green(g), blue(b), alpha(a) {}

    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
    uint8_t alpha = 255;

    constexpr bool operator==(const CColor& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    constexpr bool operator!=(const CColor& o) const { return !(*this == o); }

    // Divides in T, so 255 gives 1 and 128 gives about 0.502; with an integral T the division
    // truncates and only 255 gives a non-zero result.
    template <class T = double>
    T normRed() const
    {
        return static_cast<T>(red) / 255;
    }
    template <class T = double>
    T normGreen() const
    {
        return static_cast<T>(green) / 255;
    }
    template <class T = double>
    T normBlue() const
    {
        return static_cast<T>(blue) / 255;
    }
    template <class T = double>
    T normAlpha() const
    {
        return static_cast<T>(alpha) / 255;
    }
    // The weights sum to 1, so the result stays on the 0–255 channel scale and alpha is ignored;
    // pure red gives 76.5.
    double getLuma() const { return 0.3 * red + 0.59 * green + 0.11 * blue; }

    // HSL with hue in degrees and the rest in 0...1.
    void toHSL(double& h, double& s, double& l) const;
    void fromHSL(double h, double s, double l);
};

constexpr CColor MakeCColor(uint8_t r = 0, uint8_t g = 0, uint8_t b = 0, uint8_t a = 255)
{
    return CColor(r, g, b, a);
}

// Transparent is white with alpha 0; since equality compares all four channels, black with alpha 0
// is not equal to it.
inline constexpr CColor kTransparentCColor{255, 255, 255, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
// Grey uses 127 per channel, not 128.
inline constexpr CColor kGreyCColor{127, 127, 127, 255};
inline constexpr CColor kRedCColor{255, 0, 0, 255};
inline constexpr CColor kGreenCColor{0, 255, 0, 255};
inline constexpr CColor kBlueCColor{0, 0, 255, 255};
inline constexpr CColor kYellowCColor{255, 255, 0, 255};
inline constexpr CColor kMagentaCColor{255, 0, 255, 255};
inline constexpr CColor kCyanCColor{0, 255, 255, 255};

} // namespace VSTGUI

#pragma once
// Gamma and saturation in HSL space for one or several stretched colours at
// once, written once for every instruction set: the lanes see the same
// single-precision operations in the same order, every branch being a select,
// so all builds give identical results and no lane waits on a mispredicted
// branch. V supplies the lanes of one instruction set: set, load, store,
// + - * /, max, min, the comparisons < > == (masks), select(mask, if_true,
// if_false) and store_entries.

#include <cmath>
#include <cstddef>

#include "shared/types.h"

// Unnamed namespace: each file instantiates its own copy with its own
// instruction set.
namespace qv1::hsl_detail {
namespace {

// Single-precision thirds and sixth of the HSL conversion.
inline constexpr float one_third = 0.33333334f;
inline constexpr float one_sixth = 0.16666667f;
inline constexpr float two_thirds = 0.6666667f;

template <class V>
V limit01(V x)
{
    const V zero = V::set(0.0f), one = V::set(1.0f);
    return select(x < zero, zero, select(x > one, one, x));
}

template <class V>
V hue_to_rgb(V t, V p, V q)
{
    const V one = V::set(1.0f), six = V::set(6.0f), third2 = V::set(two_thirds);
    t = select(t < V::set(0.0f), t + one, t);
    t = select(t > one, t - one, t);
    const V qp = q - p;
    const V rising = (qp * six) * t + p;
    const V falling = ((third2 - t) * qp) * six + p;
    return select(t < V::set(one_sixth), rising, select(t < V::set(0.5f), q, select(t < third2, falling, p)));
}

// Grid points (red, green, blue[n]) for n = 0 .. V::lanes - 1 into out[n],
// alpha 255. `lightness_power` holds powf(lightness, inv_gamma) of each lane
// when the caller has it; null computes it here.
template <class V>
void adjust_hsl_lanes(float red, float green, const float* blue, const float* lightness_power, float inv_gamma,
                      float saturation, argb_float* out)
{
    const V r = V::set(red), g = V::set(green), b = V::load(blue);
    const V zero = V::set(0.0f), two = V::set(2.0f), half = V::set(0.5f);
    const V mx = max(b, max(g, r));  // (x > m) ? x : m
    const V mn = min(b, min(g, r));
    const V l = (mx + mn) * half;
    const V grey_in = mx == mn;
    const V d = mx - mn;
    // One division for the three hue formulas and one for the two saturation
    // formulas: numerator and denominator are selected first, which gives the
    // quotient of the formula that applies. Lanes with d = 0 divide by zero
    // here; grey_in replaces their results.
    const V is_r = mx == r, is_g = mx == g;
    const V hq = select(is_r, g - b, select(is_g, b - r, r - g)) / d;
    const V hh = select(is_r, select(g < b, hq + V::set(6.0f), hq), hq + select(is_g, two, V::set(4.0f)));
    const V light = l > half;
    const V s = select(grey_in, zero, d / select(light, (two - mx) - mn, mx + mn));
    const V hue = select(grey_in, zero, hh / V::set(6.0f) * V::set(360.0f));
    const V s2 = s * V::set(saturation);

    V l2;
    if (lightness_power) {
        l2 = V::load(lightness_power);
    } else {
        float lightness[V::lanes];
        l.store(lightness);
        for (float& v : lightness)
            v = powf(v, inv_gamma);
        l2 = V::load(lightness);
    }

    const V q = select(l2 < half, (s2 + V::set(1.0f)) * l2, (l2 + s2) - s2 * l2);
    const V p = (l2 + l2) - q;
    const V hn = hue / V::set(360.0f);
    const V grey_out = s2 == zero;
    const V grey = limit01(l2);
    const V rr = select(grey_out, grey, limit01(hue_to_rgb(hn + V::set(one_third), p, q)));
    const V gg = select(grey_out, grey, limit01(hue_to_rgb(hn, p, q)));
    const V bb = select(grey_out, grey, limit01(hue_to_rgb(hn - V::set(one_third), p, q)));
    store_entries(V::set(255.0f), rr, gg, bb, out);
}

} // namespace
} // namespace qv1::hsl_detail

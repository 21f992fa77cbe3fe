#pragma once
// 8-bit levels of single-precision values, shared by the analyses.

namespace qv1 {

// lroundf(x) limited to 0 to 255, for x already on the 0-255 scale. Halves
// go away from zero as in lroundf; NaN lands in level 0 and infinities at the
// ends, where lroundf itself has no defined result.
inline int round_to_level(float x)
{
    x = x > 0.0f ? x : 0.0f;
    x = x < 255.0f ? x : 255.0f;
    const int t = static_cast<int>(x);
    return t + (x - static_cast<float>(t) >= 0.5f ? 1 : 0);  // x - t is exact
}

} // namespace qv1

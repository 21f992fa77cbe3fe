#pragma once
// Grid position of one component, shared by the table kernels.

namespace qv1::lut_detail {

struct axis {
    int lower;
    int step;  // 1, or 0 at the last grid point
    float f;
};

inline axis locate(float c)
{
    float t = c * 31.0f;
    t = t > 0.0f ? t : 0.0f;  // NaN too
    t = t < 31.0f ? t : 31.0f;
    const int lower = static_cast<int>(t);
    return {lower, lower < 31 ? 1 : 0, t - static_cast<float>(lower)};
}

} // namespace qv1::lut_detail

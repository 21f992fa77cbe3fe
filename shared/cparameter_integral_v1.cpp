/*
 * 32-bit integer parameter whose record carries min, max, default and value. The starting value is
 * the default clamped into range. The normalized form is (value - min) / (max - min) in float.
 * Setting it scales back and truncates toward zero: with min 0 and max 10, normalized 0.35 gives
 * 3.5 and so 3.
 */
#include "shared/cparameter_integral_v1.h"

#include <cmath>

namespace qv1 {

cparameter_integral_v1::cparameter_integral_v1(std::weak_ptr<icomponent_v1> component, std::string name,
                                               std::int32_t min, std::int32_t max, std::int32_t default_value)
    : cparameter_v1(std::move(component), std::move(name), param_type_integral)
{
    current.min.i = min;
    current.max.i = max;
    current.default_value.i = default_value;
    current.value.i = clamped(default_value, min, max);
    previous = current;
}

std::int32_t cparameter_integral_v1::get_value()
{
    return current.value.i;
}

void cparameter_integral_v1::set_value(std::int32_t value, bool from_host)
{
    set_value_with([&](param_value& record) { record.value.i = value; }, from_host);
}

float cparameter_integral_v1::get_value_normalized()
{
    return static_cast<float>(current.value.i - current.min.i) / static_cast<float>(current.max.i - current.min.i);
}

void cparameter_integral_v1::set_value_normalized(float normalized, bool from_host)
{
    param_value record = get_param_value();
    // Worked in float, whose 24-bit mantissa rounds bounds or results beyond 2^24 in magnitude.
    float v = (static_cast<float>(record.max.i) - static_cast<float>(record.min.i)) * normalized +
              static_cast<float>(record.min.i);
    // Outside the int32 range (or NaN) the conversion would be undefined.
    if (std::isnan(v))
        return;
    // -2^31 is exactly representable in float, so the lower clamp is the exact int32 minimum.
    if (v < -2147483648.0f)
        v = -2147483648.0f;
    if (v >= 2147483648.0f)
        v = 2147483520.0f;  // largest float below 2^31
    // static_cast drops the fraction toward zero, so -2.7 becomes -2.
    set_value_with([&](param_value& r) { r.value.i = static_cast<std::int32_t>(v); }, from_host);
}

} // namespace qv1

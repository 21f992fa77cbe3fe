#include "shared/cparameter_continuous_v1.h"

#include <cstring>

namespace qv1 {

cparameter_continuous_v1::cparameter_continuous_v1(std::weak_ptr<icomponent_v1> component, std::string name,
                                                   float min, float max, float default_value)
    : cparameter_v1(std::move(component), std::move(name), param_type_continuous)
{
    current.min.f = min;
    current.max.f = max;
    current.default_value.f = default_value;
    current.value.f = clamped(default_value, min, max);
    previous = current;
}

float cparameter_continuous_v1::get_value()
{
    return current.value.f;
}

void cparameter_continuous_v1::set_value(float value, bool from_host)
{
    param_value record = get_param_value();
    std::memset(&record.value, 0, sizeof record.value);
    record.value.f = value;
    cparameter_v1::set_param_value(record, from_host);
}

float cparameter_continuous_v1::get_value_normalized()
{
    return (current.value.f - current.min.f) / (current.max.f - current.min.f);
}

void cparameter_continuous_v1::set_value_normalized(float normalized, bool from_host)
{
    param_value record = get_param_value();
    std::memset(&record.value, 0, sizeof record.value);
    record.value.f = (record.max.f - record.min.f) * normalized + record.min.f;
    cparameter_v1::set_param_value(record, from_host);
}

} // namespace qv1

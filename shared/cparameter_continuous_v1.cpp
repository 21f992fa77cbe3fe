/*
 * Float parameter whose record carries min, max, default and value. The starting value is the
 * default clamped into range, while the default itself is stored as given. The normalized form is
 * (value - min) / (max - min): with min 0, max 10 and value 2.5 it gives 0.25, and setting 0.25
 * gives back 2.5.
 */
#include "shared/cparameter_continuous_v1.h"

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
    set_value_with([&](param_value& record) { record.value.f = value; }, from_host);
}

float cparameter_continuous_v1::get_value_normalized()
{
    return (current.value.f - current.min.f) / (current.max.f - current.min.f);
}

void cparameter_continuous_v1::set_value_normalized(float normalized, bool from_host)
{
    set_value_with([&](param_value& record) {
        // Works on the record that set_value_with hands in, using that record's bounds; normalized
        // is not clamped here.
        record.value.f = (record.max.f - record.min.f) * normalized + record.min.f;
    }, from_host);
}

} // namespace qv1

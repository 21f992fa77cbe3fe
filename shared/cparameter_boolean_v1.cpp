/*
 * Boolean parameter kept in the first byte of its value as 1 or 0, with the default stored the
 * same way. The normalized form gives 1.0 for true and 0.0 for false; on setting, only values
 * above 0.5 give true, so 0.5 itself gives false. Every change goes through set_value_with with
 * its from_host flag.
 */
#include "shared/cparameter_boolean_v1.h"

namespace qv1 {

cparameter_boolean_v1::cparameter_boolean_v1(std::weak_ptr<icomponent_v1> component, std::string name,
                                             bool default_value)
    : cparameter_v1(std::move(component), std::move(name), param_type_boolean)
{
    current.value.bytes[0] = default_value ? 1 : 0;
    current.default_value.bytes[0] = default_value ? 1 : 0;
    // previous starts out equal to current.
    previous = current;
}

bool cparameter_boolean_v1::get_value()
{
    return current.value.bytes[0] != 0;
}

void cparameter_boolean_v1::set_value(bool value, bool from_host)
{
    set_value_with([&](param_value& record) { record.value.bytes[0] = value ? 1 : 0; }, from_host);
}

float cparameter_boolean_v1::get_value_normalized()
{
    return get_value() ? 1.0f : 0.0f;
}

void cparameter_boolean_v1::set_value_normalized(float normalized, bool from_host)
{
    set_value(normalized > 0.5f, from_host);
}

} // namespace qv1

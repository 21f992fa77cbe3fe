/*
 * Colour parameter holding a param_argb in its value, starting at the default, which is stored as
 * the same colour; set_value writes the colour through set_value_with.
 */
#include "shared/cparameter_color_v1.h"

namespace qv1 {

cparameter_color_v1::cparameter_color_v1(std::weak_ptr<icomponent_v1> component, std::string name,
                                         param_argb default_value)
    : cparameter_v1(std::move(component), std::move(name), param_type_color)
{
    current.value.argb = default_value;
    current.default_value.argb = default_value;
    previous = current;
}

param_argb cparameter_color_v1::get_value()
{
    return current.value.argb;
}

void cparameter_color_v1::set_value(param_argb value, bool from_host)
{
    set_value_with([&](param_value& record) { record.value.argb = value; }, from_host);
}

} // namespace qv1

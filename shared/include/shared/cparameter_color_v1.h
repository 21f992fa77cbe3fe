#pragma once

#include "shared/cparameter_v1.h"

namespace qv1 {

class cparameter_color_v1 : public cparameter_v1 {
public:
    // The default is not clamped; components outside [0, 1] make it unreachable by set_value.
    cparameter_color_v1(std::weak_ptr<icomponent_v1> component, std::string name, param_argb default_value);

    param_argb get_value();
    void set_value(param_argb value, bool from_host);
};

} // namespace qv1

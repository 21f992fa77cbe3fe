#pragma once

#include "shared/cparameter_v1.h"

namespace qv1 {

class cparameter_continuous_v1 : public cparameter_v1 {
public:
    // The default is kept as given; the value starts at the default clamped into [min, max].
    cparameter_continuous_v1(std::weak_ptr<icomponent_v1> component, std::string name, float min, float max,
                             float default_value);

    float get_value();
    void set_value(float value, bool from_host);
    float get_value_normalized();
    void set_value_normalized(float normalized, bool from_host);
};

} // namespace qv1

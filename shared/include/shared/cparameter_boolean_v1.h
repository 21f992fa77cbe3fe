/*
 * Declares a parameter holding one on/off value, read and set either directly or as a normalized
 * float.
 */
#pragma once

#include "shared/cparameter_v1.h"

namespace qv1 {

class cparameter_boolean_v1 : public cparameter_v1 {
public:
    cparameter_boolean_v1(std::weak_ptr<icomponent_v1> component, std::string name, bool default_value);

    bool get_value();
    void set_value(bool value, bool from_host);
    float get_value_normalized();
    // True above one half.
    void set_value_normalized(float normalized, bool from_host);
};

} // namespace qv1

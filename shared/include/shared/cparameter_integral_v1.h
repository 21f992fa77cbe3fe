#pragma once

#include <cstdint>

#include "shared/cparameter_v1.h"

namespace qv1 {

class cparameter_integral_v1 : public cparameter_v1 {
public:
    // The default is kept as given; the value starts at the default clamped into [min, max].
    cparameter_integral_v1(std::weak_ptr<icomponent_v1> component, std::string name, std::int32_t min,
                           std::int32_t max, std::int32_t default_value);

    std::int32_t get_value();
    void set_value(std::int32_t value, bool from_host);
    float get_value_normalized();
    // Truncates toward zero: 0.99 of [0, 10] is 9.
    void set_value_normalized(float normalized, bool from_host);
};

} // namespace qv1

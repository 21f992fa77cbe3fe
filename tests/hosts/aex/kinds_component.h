#pragma once
// A component with one parameter of every kind the host can show, built into
// the in-process adapter in place of the effect (see kinds_component.cpp).

#include "shared/ccomponent_v1.h"
#include "shared/cparameter_boolean_v1.h"
#include "shared/cparameter_color_v1.h"
#include "shared/cparameter_continuous_v1.h"
#include "shared/cparameter_integral_v1.h"

namespace kinds {

enum index {
    level,       // integral 0..14: a popup
    steps,       // integral 0..15: a slider
    tint,        // colour
    enabled,     // boolean, default on
    long_name,   // continuous, name of more than 31 characters
    secret,      // continuous 0..1000, hidden from the panel
    follower,    // continuous 0..20, set by the component when "Level" changes
    dormant,     // continuous, disabled
    count
};

constexpr const char* long_parameter_name = "A name that is longer than thirty-one characters";

// Changes "Follower", "Enabled", "Tint" and "Steps" inside the plug-in when the
// host changes "Level", the way an effect answers a user's change.
class component : public qv1::ccomponent_v1 {
public:
    void init_component() override;
    void notify(qv1::event e) override;

    std::shared_ptr<qv1::cparameter_integral_v1> level_p, steps_p;
    std::shared_ptr<qv1::cparameter_color_v1> tint_p;
    std::shared_ptr<qv1::cparameter_boolean_v1> enabled_p;
    std::shared_ptr<qv1::cparameter_continuous_v1> long_p, secret_p, follower_p, dormant_p;
};

} // namespace kinds

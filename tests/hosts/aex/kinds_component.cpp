/*
 * Builds a component whose eight parameters cover several kinds and links them: when the host
 * changes "Level", notify derives "Follower", "Enabled", "Tint" and "Steps" from it.
 * make_effect_component creates it through make_shared, which init_component needs because it
 * calls shared_from_this.
 */
#include "kinds_component.h"

#include "aex_commands.h"

namespace kinds {

namespace {
class hidden_parameter : public qv1::cparameter_continuous_v1 {
public:
    using qv1::cparameter_continuous_v1::cparameter_continuous_v1;
    // Reports flag value 1 in place of the base class's flags; only "Secret" is made with this
    // type.
    unsigned get_flags() const override { return 1; }
};
} // namespace

void component::init_component()
{
    // Each parameter gets a weak back reference, so it does not form an ownership cycle with the
    // component that holds it.
    std::weak_ptr<qv1::icomponent_v1> self = shared_from_this();
    level_p = std::make_shared<qv1::cparameter_integral_v1>(self, "Level", 0, 14, 3);
    steps_p = std::make_shared<qv1::cparameter_integral_v1>(self, "Steps", 0, 15, 5);
    tint_p = std::make_shared<qv1::cparameter_color_v1>(self, "Tint", qv1::param_argb{1.0f, 0.5f, 0.25f, 0.0f});
    enabled_p = std::make_shared<qv1::cparameter_boolean_v1>(self, "Enabled", true);
    long_p = std::make_shared<qv1::cparameter_continuous_v1>(self, long_parameter_name, 0.0f, 1.0f, 0.5f);
    secret_p = std::make_shared<hidden_parameter>(self, "Secret", 0.0f, 1000.0f, 10.0f);
    follower_p = std::make_shared<qv1::cparameter_continuous_v1>(self, "Follower", 0.0f, 20.0f, 0.0f);
    dormant_p = std::make_shared<qv1::cparameter_continuous_v1>(self, "Dormant", 0.0f, 1.0f, 0.0f);
    dormant_p->set_enabled(false);
    parameters = {level_p, steps_p, tint_p, enabled_p, long_p, secret_p, follower_p, dormant_p};
}

void component::notify(qv1::event e)
{
    // Changes that do not come from the host, changes to any other parameter, and calls made
    // before init_component has run are all ignored.
    if (e.type != qv1::event_parameter_changed_by_host || e.id != qv1::make_uid("Level") || !level_p)
        return;
    // Level 4 gives Follower 4.25, Enabled on (4 is even), Tint green 4/14 ≈ 0.29 with alpha 1,
    // and Steps 4; Level's range 0..14 always fits inside Steps' range 0..15.
    std::int32_t v = level_p->get_value();
    follower_p->set_value(static_cast<float>(v) + 0.25f, false);
    enabled_p->set_value(v % 2 == 0, false);
    tint_p->set_value(qv1::param_argb{1.0f, static_cast<float>(v) / 14.0f, 0.5f, 1.0f}, false);
    steps_p->set_value(v, false);
}

} // namespace kinds

// The in-process adapter makes this component where the plug-in makes the effect.
std::shared_ptr<qv1::icomponent_v1> qv1::make_effect_component()
{
    return std::make_shared<kinds::component>();
}

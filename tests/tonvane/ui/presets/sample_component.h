/*
 * A test component with four parameters (a continuous Gamma, an integral Steps, a boolean Enabled
 * and a color Tint), plus an optional fifth of the plain base kind. `make` builds it under a
 * `shared_ptr` and then hands it to a host. The accessors and `set` rely on the fixed order that
 * `init_component` adds parameters in. `sample_options` decides whether the table interface is
 * offered and which name is reported. `is_state_rejected` both screens states and records that it
 * was asked.
 */
#pragma once
// A small component with one parameter of each kind, for the preset files.
// It may offer a 2-point table, carry another name, refuse states, or hold a
// parameter of a kind the format has no keyword for.

#include <memory>
#include <string>
#include <vector>

#include "shared/ccomponent_v1.h"
#include "shared/chost_v1.h"
#include "shared/cparameter_boolean_v1.h"
#include "shared/cparameter_color_v1.h"
#include "shared/cparameter_continuous_v1.h"
#include "shared/cparameter_integral_v1.h"
#include "tonvane/lut_exporter.h"

namespace presets_test {

struct sample_options {
    std::string name = "Tonvane";
    bool with_lut = false;
    bool with_custom_parameter = false;
};

class sample_component : public qv1::ccomponent_v1, public qv1::lut_exporter {
public:
    explicit sample_component(sample_options options) : options(std::move(options)) {}

    // The component is created by `make_shared` before `initialize` runs, so `weak_from_this` in
    // `init_component` has an owner to point to; on a stack object it would be empty.
    static std::shared_ptr<sample_component> make(sample_options options = {})
    {
        auto component = std::make_shared<sample_component>(std::move(options));
        component->initialize(std::make_shared<qv1::chost_v1>(component));
        return component;
    }

    bool query_interface(const std::string& name, qv1::iobject** out) override
    {
        // Names are compared through `make_uid`. When `with_lut` is false, the request falls
        // through to the base class and the table is not offered.
        if (options.with_lut && qv1::make_uid(name) == qv1::make_uid("lut_exporter")) {
            *out = static_cast<qv1::lut_exporter*>(this);
            return true;
        }
        return qv1::ccomponent_v1::query_interface(name, out);
    }

    bool get_lut(qv1::lut_argb_variable* lut) override
    {
        if (lut == nullptr)
            return false;
        lut->edge_length = 2;
        lut->points.clear();
        // This gives 2³ = 8 points for edge length 2. For example, i = 5 (binary 101) yields {1.0,
        // 0.75, 0, 0.125}; the first field is 1.0 for every point.
        for (int i = 0; i < 8; ++i)
            lut->points.push_back({1.0f, (i >> 2) * 0.75f, ((i >> 1) & 1) * 0.5f, (i & 1) * 0.125f});
        lut->name.clear();
        return true;
    }

    std::string get_name() const override { return options.name; }

    void init_component() override
    {
        auto self = weak_from_this();
        // The accessors and `set` use indexes 0 to 3 in this order; Opaque, when present, is index
        // 4.
        parameters.push_back(std::make_shared<qv1::cparameter_continuous_v1>(self, "Gamma", 0.1f, 10.0f, 1.0f));
        parameters.push_back(std::make_shared<qv1::cparameter_integral_v1>(self, "Steps", -5, 5, 2));
        parameters.push_back(std::make_shared<qv1::cparameter_boolean_v1>(self, "Enabled", false));
        parameters.push_back(
            std::make_shared<qv1::cparameter_color_v1>(self, "Tint", qv1::param_argb{1.0f, 0.5f, 0.25f, 0.0f}));
        if (options.with_custom_parameter)
            parameters.push_back(std::make_shared<qv1::cparameter_v1>(self, "Opaque", 7));
    }

    bool is_state_rejected(std::vector<std::uint8_t>& state, bool, std::string& reason) override
    {
        // Refuses states whose "Steps" record holds 5, as a component refuses a newer format.
        rejected_asked = true;
        // The check reads byte 60 (8 + 48 + 4). States shorter than 104 bytes are never refused.
        if (state.size() >= 8 + 48 * 2 && state[8 + 48 + 4] == 5) {
            reason = "Steps 5 is not supported";
            return true;
        }
        // Clearing `reason` means an accepted state leaves no message from an earlier refusal.
        reason.clear();
        return false;
    }

    float gamma() { return parameters[0]->get_param_value().value.f; }
    int steps() { return parameters[1]->get_param_value().value.i; }
    bool enabled() { return parameters[2]->get_param_value().value.b; }
    qv1::param_argb tint() { return parameters[3]->get_param_value().value.argb; }

    void set(float gamma, int steps, bool enabled, qv1::param_argb tint)
    {
        // Each value is read, changed in one field and written back, so the other fields of
        // `param_value` are kept.
        auto apply = [](qv1::iparameter_v1& p, auto write) {
            qv1::param_value v = p.get_param_value();
            write(v);
            p.set_param_value(v, false);
        };
        apply(*parameters[0], [&](qv1::param_value& v) { v.value.f = gamma; });
        apply(*parameters[1], [&](qv1::param_value& v) { v.value.i = steps; });
        apply(*parameters[2], [&](qv1::param_value& v) { v.value.b = enabled; });
        apply(*parameters[3], [&](qv1::param_value& v) { v.value.argb = tint; });
    }

    // This flag is set on every call and never reset, so a test can see that the check ran.
    bool rejected_asked = false;

private:
    sample_options options;
};

} // namespace presets_test

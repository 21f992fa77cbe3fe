#pragma once
// Base implementation of a parameter: clamps and validates every set, keeps the
// previous value, tells the host object and, on a real change, the view.

#include <cstring>
#include <memory>
#include <string>

#include "shared/icomponent_v1.h"
#include "shared/ihost_v1.h"
#include "shared/iparameter_v1.h"
#include "shared/types.h"

namespace qv1 {

class cparameter_v1 : public iparameter_v1 {
public:
    static constexpr uid ifc_id = make_uid("cparameter_v1");

    // The host reference is taken here, once: a parameter made before its
    // component has a host never raises events.
    cparameter_v1(std::weak_ptr<icomponent_v1> component, std::string name, param_type type);
    ~cparameter_v1() override = default;

    bool query_interface(const std::string& name, iobject** out) override;

    std::string get_name() const override;
    uid get_uid() const override;
    param_type get_type() const override;
    void set_enabled(bool enabled) override;
    bool get_enabled() override;
    param_value get_param_value() override;
    void set_param_value(param_value value, bool from_host) override;
    param_value get_previous_param_value() override;
    bool is_dirty() override;
    void reset_to_default() override;
    bool get_is_reset() override;
    bool get_is_default() override;
    bool get_string_from_value(param_value value, std::string& text, int precision) override;
    bool get_value_from_string(std::string text, param_value& value) override;
    unsigned get_flags() const override;

protected:
    // First raised to min, then lowered to max, so an inverted range yields max.
    template <class T>
    static T clamped(T v, T min, T max)
    {
        if (v < min)
            v = min;
        if (v > max)
            v = max;
        return v;
    }
    // Sets a new value through set_param_value: `fill` writes it into a copy of
    // the current record whose value bytes are cleared first.
    template <class Fill>
    void set_value_with(Fill fill, bool from_host)
    {
        param_value record = get_param_value();
        std::memset(&record.value, 0, sizeof record.value);
        fill(record);
        cparameter_v1::set_param_value(record, from_host);
    }
    // Clamps kinds 0 and 1 into the record's own bounds.
    static void clamp_into_bounds(param_value& record);

    std::weak_ptr<icomponent_v1> component;
    param_value current;
    param_value previous;
    std::string name;
    uid id;
    std::weak_ptr<ihost_v1> host;
    bool enabled = true;
    bool is_reset = true;
};

// Kind-wise comparison of two values: the float, int32 or bool, all four colour
// components, or all 16 bytes for a kind outside 0-3.
bool param_data_equal(param_type type, const param_data& a, const param_data& b);
// Whether a value lies within its own bounds (kinds 0 and 1) or range (kind 3).
bool param_value_is_valid(const param_value& value);

} // namespace qv1

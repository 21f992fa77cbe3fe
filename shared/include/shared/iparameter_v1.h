#pragma once
// A named, typed, clamped value of a component.

#include <memory>
#include <string>

#include "shared/iobject.h"
#include "shared/types.h"

namespace qv1 {

// Bits of iparameter_v1::get_flags.
inline constexpr unsigned param_flag_hidden = 1;  // not published in the host's panel
inline constexpr unsigned param_flag_bypass = 2;  // the component's bypass switch

class iparameter_v1 : public iobject, public std::enable_shared_from_this<iparameter_v1> {
public:
    ~iparameter_v1() override = default;

    virtual std::string get_name() const = 0;
    virtual uid get_uid() const = 0;
    virtual param_type get_type() const = 0;
    virtual void set_enabled(bool enabled) = 0;
    virtual bool get_enabled() = 0;
    virtual param_value get_param_value() = 0;
    // from_host: the value comes from the host or from state the host stored.
    virtual void set_param_value(param_value value, bool from_host) = 0;
    virtual param_value get_previous_param_value() = 0;
    virtual bool is_dirty() = 0;
    virtual void reset_to_default() = 0;
    virtual bool get_is_reset() = 0;
    virtual bool get_is_default() = 0;
    virtual bool get_string_from_value(param_value value, std::string& text, int precision) = 0;
    virtual bool get_value_from_string(std::string text, param_value& value) = 0;
    virtual unsigned get_flags() const = 0;
};

} // namespace qv1

/*
 * Builds the test doubles: recording_host logs each event before passing it on to chost_v1,
 * recording_view logs each control update with its source and can run a callback, and
 * test_component rebuilds a fixed parameter list on every initialisation. make_initialized creates
 * a component and a recording host built around it, then initialises the component with that host.
 * gain, steps and set_gain then read and write parameters by name.
 */
#pragma once
// Small doubles for the framework suites: a component with one parameter of
// each kind plus a bypass switch, a host that records what it is told, and a
// view that records control updates.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/ccomponent_v1.h"
#include "shared/chost_v1.h"
#include "shared/cparameter_boolean_v1.h"
#include "shared/cparameter_color_v1.h"
#include "shared/cparameter_continuous_v1.h"
#include "shared/cparameter_integral_v1.h"
#include "shared/iview_v1.h"

namespace qv1_test {

// Holds only the type and id, so events can be compared after the event object is gone.
struct recorded_event {
    qv1::event_type type;
    qv1::uid id;
};

class recording_host : public qv1::chost_v1 {
public:
    using qv1::chost_v1::chost_v1;
    // The event is logged before it is forwarded, so it appears ahead of anything the base handler
    // triggers.
    void notify(qv1::event e) override
    {
        events.push_back({e.type, e.id});
        qv1::chost_v1::notify(std::move(e));
    }
    // A linear count over all recorded events of one type.
    int count(qv1::event_type type) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.type == type ? 1 : 0;
        return n;
    }
    std::vector<recorded_event> events;
};

class recording_view : public qv1::iview_v1 {
public:
    // Answers no interface and sets the output to null.
    bool query_interface(const std::string&, qv1::iobject** out) override
    {
        *out = nullptr;
        return false;
    }
    qv1::rect get_rect() const override { return {100, 100}; }
    // open reports failure and leaves open_flag alone, so the view starts open and only close
    // turns the flag off.
    bool open(std::shared_ptr<qv1::window>) override { return false; }
    void close() override { open_flag = false; }
    bool is_open() override { return open_flag; }
    bool is_editing() override { return false; }
    bool idle() override { return true; }
    void init_view() override {}
    void set_control_from_parameter(std::shared_ptr<qv1::iparameter_v1> parameter, bool from_host) override
    {
        // Recorded before the callback runs, so on_update already sees this update in updates.
        updates.push_back({parameter->get_uid(), from_host});
        if (on_update)
            on_update();
    }
    void update_controls(bool) override {}
    void register_parameter_change_listener(qv1::iparameter_change_listener_v1*) override {}
    void unregister_parameter_change_listener(qv1::iparameter_change_listener_v1*) override {}

    struct update {
        qv1::uid id;
        bool from_host;
    };
    bool open_flag = true;
    std::vector<update> updates;
    std::function<void()> on_update;
};

class bypass_parameter : public qv1::cparameter_boolean_v1 {
public:
    using qv1::cparameter_boolean_v1::cparameter_boolean_v1;
    // Reports the bypass and hidden flags whatever the switch's value.
    unsigned get_flags() const override { return qv1::param_flag_bypass | qv1::param_flag_hidden; }
};

// Parameters in index order: "Gain" [0, 2] default 1, "Steps" [0, 10] default 3,
// "Invert" default false, "Tint" default opaque white, and, when asked for,
// the bypass switch "Bypass".
class test_component : public qv1::ccomponent_v1 {
public:
    explicit test_component(bool with_bypass = true) : with_bypass(with_bypass) {}

    void init_component() override
    {
        // The list is cleared first, so a repeated initialisation rebuilds the parameters instead
        // of appending duplicates, and init_count shows how often this happened.
        ++init_count;
        parameters.clear();
        // weak_from_this is empty unless the component is owned by a shared_ptr, as
        // make_initialized ensures.
        auto self = weak_from_this();
        // The push order fixes the indexes: Gain 0, Steps 1, Invert 2, Tint 3 and Bypass 4.
        parameters.push_back(std::make_shared<qv1::cparameter_continuous_v1>(self, "Gain", 0.0f, 2.0f, 1.0f));
        parameters.push_back(std::make_shared<qv1::cparameter_integral_v1>(self, "Steps", 0, 10, 3));
        parameters.push_back(std::make_shared<qv1::cparameter_boolean_v1>(self, "Invert", false));
        parameters.push_back(
            std::make_shared<qv1::cparameter_color_v1>(self, "Tint", qv1::param_argb{1.0f, 1.0f, 1.0f, 1.0f}));
        if (with_bypass)
            parameters.push_back(std::make_shared<bypass_parameter>(self, "Bypass", false));
    }

    std::shared_ptr<qv1::iview_v1> create_view() override
    {
        // Each call replaces the stored view, so test_view returns the most recent one.
        view = std::make_shared<recording_view>();
        return view;
    }

    // Records the event and does not call ccomponent_v1::notify.
    void notify(qv1::event e) override { received.push_back({e.type, e.id}); }

    // The static_cast relies on view holding the recording_view made by create_view.
    recording_view* test_view() { return static_cast<recording_view*>(view.get()); }

    // Adds a parameter after initialisation, e.g. to build odd layouts.
    void add_parameter(std::shared_ptr<qv1::iparameter_v1> parameter) { parameters.push_back(std::move(parameter)); }

    bool with_bypass;
    int init_count = 0;
    std::vector<recorded_event> received;
};

struct fixture_objects {
    std::shared_ptr<test_component> component;
    std::shared_ptr<recording_host> host;
};

// The host is built around the component before initialize receives it, and the returned pair
// keeps both objects alive.
inline fixture_objects make_initialized(bool with_bypass = true)
{
    fixture_objects f;
    f.component = std::make_shared<test_component>(with_bypass);
    f.host = std::make_shared<recording_host>(f.component);
    f.component->initialize(f.host);
    return f;
}

inline float gain(qv1::icomponent_v1& c)
{
    // Reads the float member of the value, which fits the continuous Gain parameter; steps reads
    // the integer member for the integral Steps.
    return c.get_parameter(std::string("Gain"))->get_param_value().value.f;
}

inline std::int32_t steps(qv1::icomponent_v1& c)
{
    return c.get_parameter(std::string("Steps"))->get_param_value().value.i;
}

inline void set_gain(qv1::icomponent_v1& c, float v)
{
    // static_pointer_cast does no type check, so this relies on Gain being the continuous
    // parameter that test_component creates.
    std::static_pointer_cast<qv1::cparameter_continuous_v1>(c.get_parameter(std::string("Gain")))->set_value(v, false);
}

} // namespace qv1_test

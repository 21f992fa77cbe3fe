#pragma once
// A small OpenFX host: loads a plug-in bundle with dlopen and serves the
// suites a filter effect calls. Faults real hosts show can be switched on.

#include "ofxhost/host_image.h"
#include "ofxhost/property_set.h"
#include "sdk/ofx_image_effect.h"
#include "sdk/ofx_param.h"
#include "sdk/ofx_services.h"

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ofxhost {

class host;
struct effect;

struct host_options {
    std::set<std::string> missing_suites;   // fetchSuite answers null for these names
    bool refuse_custom_param = false;       // paramDefine refuses "OfxParamTypeCustom"
    bool get_value_writes_nothing = false;  // paramGetValue(AtTime) answers OK, writes nothing
    bool call_set_host = true;              // hand the host record to the plug-in
    int throw_from_param_get_handle = 0;    // non-zero: paramGetHandle throws this int
};

// One value written by the plug-in through paramSetValue(AtTime).
struct param_write {
    std::string name;
    double time = NAN;  // NaN: paramSetValue
    std::vector<double> values;
    std::string text;
};

struct param {
    host* owner = nullptr;
    effect* parent = nullptr;
    std::string name;
    std::string type;
    property_set props;
    std::vector<double> value;                  // numeric types (ints as doubles)
    std::string text;                           // string and custom types
    std::map<double, std::vector<double>> keys; // numeric keys by time

    int dimension() const;
    bool is_text() const;
    bool is_integral() const;
    std::vector<double> value_at(double time) const;
    bool tagged() const { return tag == live_tag; }
    static constexpr unsigned live_tag = 0x7061726d;
    unsigned tag = live_tag;
    ~param() { tag = 0; }
};

struct clip {
    effect* parent = nullptr;
    std::string name;
    property_set props;
    host_image* image = nullptr;  // what clipGetImage hands out; null: no image
    // Faults of the images handed out: a row distance of their own (or none
    // at all), other components.
    bool omit_row_bytes = false;
    int row_bytes_override = 0;
    // ...a null pixel data pointer, bounds other than the image's.
    bool null_data = false;
    std::optional<OfxRectI> bounds_override;
    std::string components = "OfxImageComponentRGBA";
    static constexpr unsigned live_tag = 0x636c6970;
    unsigned tag = live_tag;
    ~clip() { tag = 0; }
};

struct effect {
    host* owner = nullptr;
    bool instance = false;
    property_set props;
    property_set param_set_props;
    std::vector<std::unique_ptr<param>> params;
    std::map<std::string, std::unique_ptr<clip>> clips;
    std::atomic<int> abort_answer{0};
    std::atomic<int> images_out{0};     // fetched and not yet released
    std::atomic<int> abort_calls{0};

    OfxImageEffectHandle handle() { return reinterpret_cast<OfxImageEffectHandle>(this); }
    OfxParamSetHandle param_set() { return reinterpret_cast<OfxParamSetHandle>(&param_set_props); }
    param* find_param(const std::string& name);
    clip* find_clip(const std::string& name);
    std::vector<param_write> writes() const;
    void clear_writes();

    void record_write(param_write write);
    static constexpr unsigned live_tag = 0x65666678;
    unsigned tag = live_tag;
    ~effect() { tag = 0; }

private:
    mutable std::mutex writes_mutex_;
    std::vector<param_write> writes_;
};

class host {
public:
    explicit host(host_options options = {});
    ~host();
    host(const host&) = delete;
    host& operator=(const host&) = delete;

    // dlopen of NAME.ofx.bundle/Contents/Linux-x86-64/NAME.ofx, entry points,
    // plug-in record checks and set-host. False with a message on failure.
    bool open(const std::string& bundle_path, std::string& error);
    const OfxPlugin* plugin() const { return plugin_; }
    void* symbol(const char* name) const;
    int plugin_count() const { return plugin_count_; }

    OfxStatus call(const char* action, const void* handle, property_set* in_args, property_set* out_args);
    OfxStatus load();
    OfxStatus unload();
    OfxStatus describe();
    OfxStatus describe_in_context(const char* context = kOfxImageEffectContextFilter);
    effect& descriptor() { return descriptor_; }

    // An instance made from the descriptor (params with their defaults, clips);
    // "OfxActionCreateInstance" is not sent yet, so values can be set first.
    std::unique_ptr<effect> make_instance();
    // A copy of `original` as hosts make one for a second viewer or a render
    // thread: a new instance (handle) with the original's property set, its
    // "OfxPropInstanceData" included, and parameter values. Not created yet.
    std::unique_ptr<effect> clone_instance(const effect& original);
    // The original's property set and parameter values pasted over `to`, as
    // a paste of a node's settings does; clips and handles stay `to`'s.
    static void paste_instance(const effect& from, effect& to);
    // Sent again on a live instance, it is a host re-creating it (after a
    // project reload) without a destroy.
    OfxStatus create_instance(effect& instance);
    OfxStatus destroy_instance(effect& instance);
    OfxStatus instance_changed(effect& instance, const std::string& name,
                               const char* reason = kOfxChangeUserEdited, double time = 0);
    OfxStatus render(effect& instance, double time, OfxRectI window);

    const void* fetch_suite(const char* name, int version);
    property_set& host_properties() { return host_props_; }
    const host_options& options() const { return options_; }
    std::vector<std::string> messages() const;
    void add_message(std::string text);

    // Parameter values from text: doubles, integers, booleans (0/1/true/false),
    // colours as "r,g,b,a", strings as they stand.
    static bool parse_value(param& p, const std::string& text, std::string& error);
    // The value at time as parse_value reads it; empty for a parameter without one.
    static std::string format_value(const param& p, double time);

private:
    host_options options_;
    property_set host_props_;
    OfxHost host_record_{};
    void* library_ = nullptr;
    OfxPlugin* plugin_ = nullptr;
    int plugin_count_ = 0;
    effect descriptor_;
    mutable std::mutex messages_mutex_;
    std::vector<std::string> messages_;
};

// Renders one image through a plug-in bundle the way a host does: load,
// describe, instance with a stored state and parameter values, render, destroy.
struct render_request {
    std::string bundle;
    rgba_image input;
    image_layout layout;
    std::vector<std::pair<std::string, std::string>> params;
    std::string state;      // Base64 text for "binaryStateParam"; empty: none
    bool has_state = false;
    int threads = 1;        // bands rendered at once, one instance each
    double time = 0;
    // Press "Open GUI" before the render, over a host window of ours: the
    // plug-in's editor opens and the render waits until it is closed.
    bool open_editor = false;
    // Receives "binaryStateParam" as the instance left it (the last band's).
    std::string* state_out = nullptr;
    // Receives the values of the instance's parameters as it left them (the
    // last band's), as NAME=VALUE texts that parse_value reads back.
    std::vector<std::pair<std::string, std::string>>* params_out = nullptr;
};

bool render_through_plugin(const render_request& request, rgba_image& output, std::string& error,
                           host_options options = {});

} // namespace ofxhost

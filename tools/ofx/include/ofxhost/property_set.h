#pragma once
// Property sets of the test host: named, typed, multi-dimensional values,
// handed to plug-ins as OfxPropertySetHandle.

#include "sdk/ofx_property.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ofxhost {

enum class prop_type { integer, real, string, pointer };

struct property {
    prop_type type = prop_type::integer;
    std::vector<int> ints;
    std::vector<double> reals;
    std::vector<std::string> strings;
    std::vector<void*> pointers;
    int dimension() const;
};

class property_set {
public:
    property_set() = default;
    property_set(const property_set& other);
    property_set& operator=(const property_set& other);

    OfxPropertySetHandle handle() { return reinterpret_cast<OfxPropertySetHandle>(this); }
    // Null for a null handle or one that is not a live property set of ours.
    static property_set* from(OfxPropertySetHandle handle);

    void set_ints(const std::string& name, std::vector<int> values);
    void set_reals(const std::string& name, std::vector<double> values);
    void set_strings(const std::string& name, std::vector<std::string> values);
    void set_pointer(const std::string& name, void* value);
    void set_int(const std::string& name, int value) { set_ints(name, {value}); }
    void set_real(const std::string& name, double value) { set_reals(name, {value}); }
    void set_string(const std::string& name, const std::string& value) { set_strings(name, {value}); }
    void erase(const std::string& name);

    bool has(const std::string& name) const;
    // Copies of a property's values; empty when absent or of another type.
    std::vector<int> ints(const std::string& name) const;
    std::vector<double> reals(const std::string& name) const;
    std::vector<std::string> strings(const std::string& name) const;
    void* pointer(const std::string& name) const;
    int get_int(const std::string& name, int fallback = 0) const;
    double get_real(const std::string& name, double fallback = 0) const;
    std::string get_string(const std::string& name, const std::string& fallback = {}) const;

    // Names in the order they were first set.
    std::vector<std::string> names() const;

    // The owner (host, effect, clip, param) for the suites' back references.
    void* owner = nullptr;

    // Suite entry points (the property suite forwards to these).
    OfxStatus set_at(const char* name, int index, prop_type type, const void* value);
    OfxStatus get_at(const char* name, int index, prop_type type, void* value);
    OfxStatus dimension(const char* name, int* count);
    OfxStatus reset(const char* name);

    ~property_set();

private:
    // Sets a property anew, its values also becoming its reset values.
    template <class Values>
    void replace(const std::string& name, prop_type type, Values property::*field, Values values);

    static constexpr std::uint32_t live_tag = 0x70726f70;
    std::uint32_t tag_ = live_tag;
    mutable std::mutex mutex_;
    std::map<std::string, property, std::less<>> props_;
    std::vector<std::string> order_;
    std::map<std::string, property, std::less<>> defaults_;
};

const OfxPropertySuiteV1* property_suite();

} // namespace ofxhost

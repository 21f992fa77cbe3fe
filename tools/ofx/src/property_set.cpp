/*
 * Stores named, typed OFX property values behind a mutex and exposes them to plug-ins through the
 * property suite's C entry points. The host fills a set with the set_* methods. These also record
 * each value as the default that reset restores, and keep names in first-set order. Plug-ins reach
 * the same data through set_at, get_at, dimension and reset, once from has turned their handle
 * back into a property_set. Each suite entry point runs inside faultable under its suite member
 * name, then checks the handle and arguments before touching the set.
 */
#include "ofxhost/property_set.h"
#include "ofxhost/suite_fault.h"

#include <algorithm>

namespace ofxhost {

// Counts only the vector that matches type; the other vectors stay empty for that property.
int property::dimension() const
{
    switch (type) {
    case prop_type::integer: return static_cast<int>(ints.size());
    case prop_type::real: return static_cast<int>(reals.size());
    case prop_type::string: return static_cast<int>(strings.size());
    case prop_type::pointer: return static_cast<int>(pointers.size());
    }
    return 0;
}

// Copies values, order and defaults under the source's lock; the mutex itself is never copied.
property_set::property_set(const property_set& other)
{
    std::lock_guard lock(other.mutex_);
    props_ = other.props_;
    order_ = other.order_;
    defaults_ = other.defaults_;
}

property_set& property_set::operator=(const property_set& other)
{
    if (this == &other)
        return *this;
    // scoped_lock takes both mutexes without deadlock, even when two threads assign in opposite
    // directions.
    std::scoped_lock lock(mutex_, other.mutex_);
    props_ = other.props_;
    order_ = other.order_;
    defaults_ = other.defaults_;
    return *this;
}

// Zeroes tag_, the value that from compares with live_tag.
property_set::~property_set() { tag_ = 0; }

// A handle is the set's own address. A null handle, or a set whose tag_ is not live_tag, yields
// null, which the suite functions report as kOfxStatErrBadHandle.
property_set* property_set::from(OfxPropertySetHandle handle)
{
    auto* set = reinterpret_cast<property_set*>(handle);
    if (set == nullptr || set->tag_ != live_tag)
        return nullptr;
    return set;
}

namespace {

// A property of the given type with all of its value vectors empty.
property make(prop_type type) { property p; p.type = type; return p; }

} // namespace

// Host-side write. It replaces the whole property, so the type may change and any extra values a
// plug-in added are dropped. The new property is also stored as the default that reset returns to.
// A name joins order_ only the first time it is set.
template <class Values>
void property_set::replace(const std::string& name, prop_type type, Values property::*field, Values values)
{
    std::lock_guard lock(mutex_);
    if (!props_.count(name))
        order_.push_back(name);
    property& p = props_[name] = make(type);
    p.*field = std::move(values);
    defaults_[name] = p;
}

void property_set::set_ints(const std::string& name, std::vector<int> values)
{
    replace(name, prop_type::integer, &property::ints, std::move(values));
}

void property_set::set_reals(const std::string& name, std::vector<double> values)
{
    replace(name, prop_type::real, &property::reals, std::move(values));
}

void property_set::set_strings(const std::string& name, std::vector<std::string> values)
{
    replace(name, prop_type::string, &property::strings, std::move(values));
}

void property_set::set_pointer(const std::string& name, void* value)
{
    replace(name, prop_type::pointer, &property::pointers, std::vector<void*>{value});
}

// Removes the name from all three containers, so names no longer lists it.
void property_set::erase(const std::string& name)
{
    std::lock_guard lock(mutex_);
    props_.erase(name);
    defaults_.erase(name);
    order_.erase(std::remove(order_.begin(), order_.end(), name), order_.end());
}

bool property_set::has(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    return props_.count(name) != 0;
}

// A missing name and a name of another type both give an empty vector, and get_int then returns
// its fallback.
std::vector<int> property_set::ints(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    auto it = props_.find(name);
    return it != props_.end() && it->second.type == prop_type::integer ? it->second.ints : std::vector<int>{};
}

std::vector<double> property_set::reals(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    auto it = props_.find(name);
    return it != props_.end() && it->second.type == prop_type::real ? it->second.reals : std::vector<double>{};
}

std::vector<std::string> property_set::strings(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    auto it = props_.find(name);
    return it != props_.end() && it->second.type == prop_type::string ? it->second.strings
                                                                      : std::vector<std::string>{};
}

void* property_set::pointer(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    auto it = props_.find(name);
    return it != props_.end() && it->second.type == prop_type::pointer && !it->second.pointers.empty()
               ? it->second.pointers[0]
               : nullptr;
}

int property_set::get_int(const std::string& name, int fallback) const
{
    auto v = ints(name);
    return v.empty() ? fallback : v[0];
}

double property_set::get_real(const std::string& name, double fallback) const
{
    auto v = reals(name);
    return v.empty() ? fallback : v[0];
}

std::string property_set::get_string(const std::string& name, const std::string& fallback) const
{
    auto v = strings(name);
    return v.empty() ? fallback : v[0];
}

std::vector<std::string> property_set::names() const
{
    std::lock_guard lock(mutex_);
    return order_;
}

// Plug-in-side write of one element. A null name gives kOfxStatErrUnknown and a negative index
// kOfxStatErrBadIndex. An unknown name is created with this call's type. Writing index 3 of a
// one-element int property grows it to four elements, with the new elements 1 and 2 set to 0.
// defaults_ is not touched, so reset still goes back to what the host set.
OfxStatus property_set::set_at(const char* name, int index, prop_type type, const void* value)
{
    if (name == nullptr || index < 0)
        return name == nullptr ? kOfxStatErrUnknown : kOfxStatErrBadIndex;
    std::lock_guard lock(mutex_);
    auto it = props_.find(name);
    if (it == props_.end()) {
        // Plug-ins define their own properties on descriptors; accept new names.
        it = props_.emplace(name, make(type)).first;
        order_.push_back(name);
    }
    property& p = it->second;
    // Refuses a type mismatch, such as a string call on an integer property.
    if (p.type != type)
        return kOfxStatErrValue;
    const auto grow = [&](auto& values) {
        if (static_cast<size_t>(index) >= values.size())
            values.resize(static_cast<size_t>(index) + 1);
    };
    switch (type) {
    case prop_type::integer: grow(p.ints); p.ints[index] = *static_cast<const int*>(value); break;
    case prop_type::real: grow(p.reals); p.reals[index] = *static_cast<const double*>(value); break;
    case prop_type::string:
        grow(p.strings);
        // value points to the caller's const char*. A null string is stored as empty.
        p.strings[index] = *static_cast<const char* const*>(value) ? *static_cast<const char* const*>(value) : "";
        break;
    case prop_type::pointer: grow(p.pointers); p.pointers[index] = *static_cast<void* const*>(value); break;
    }
    return kOfxStatOK;
}

// Checks name, existence, type and then index against the current dimension, so reading index 2 of
// a two-element property gives kOfxStatErrBadIndex. value must point to the caller's variable of
// the matching type.
OfxStatus property_set::get_at(const char* name, int index, prop_type type, void* value)
{
    if (name == nullptr)
        return kOfxStatErrUnknown;
    std::lock_guard lock(mutex_);
    auto it = props_.find(name);
    if (it == props_.end())
        return kOfxStatErrUnknown;
    property& p = it->second;
    if (p.type != type)
        return kOfxStatErrValue;
    if (index < 0 || index >= p.dimension())
        return kOfxStatErrBadIndex;
    switch (type) {
    case prop_type::integer: *static_cast<int*>(value) = p.ints[index]; break;
    case prop_type::real: *static_cast<double*>(value) = p.reals[index]; break;
    // The text stays ours; valid until the property changes.
    case prop_type::string: *static_cast<char**>(value) = p.strings[index].data(); break;
    case prop_type::pointer: *static_cast<void**>(value) = p.pointers[index]; break;
    }
    return kOfxStatOK;
}

OfxStatus property_set::dimension(const char* name, int* count)
{
    if (name == nullptr || count == nullptr)
        return kOfxStatErrUnknown;
    std::lock_guard lock(mutex_);
    auto it = props_.find(name);
    if (it == props_.end())
        return kOfxStatErrUnknown;
    *count = it->second.dimension();
    return kOfxStatOK;
}

// Restores the host's last set_* value. A property that only a plug-in created has no default, so
// it becomes an empty property of its type.
OfxStatus property_set::reset(const char* name)
{
    if (name == nullptr)
        return kOfxStatErrUnknown;
    std::lock_guard lock(mutex_);
    auto it = props_.find(name);
    if (it == props_.end())
        return kOfxStatErrUnknown;
    auto d = defaults_.find(name);
    it->second = d != defaults_.end() ? d->second : make(it->second.type);
    return kOfxStatOK;
}

namespace {

// The suite's members in table order, by the names faults use.
constexpr const char* function_names[] = {
    "propSetPointer", "propSetString", "propSetDouble",  "propSetInt",     "propSetPointerN", "propSetStringN",
    "propSetDoubleN", "propSetIntN",   "propGetPointer", "propGetString",  "propGetDouble",   "propGetInt",
    "propGetPointerN", "propGetStringN", "propGetDoubleN", "propGetIntN", "propReset",       "propGetDimension",
};

// Slot picks this function's name from function_names. value is a local copy, so set_at can read
// it through a pointer.
template <int Slot, prop_type Type, class T>
OfxStatus set_one(OfxPropertySetHandle ps, const char* name, int index, T value)
{
    return faultable(function_names[Slot], ps, name, [&] {
        auto* set = property_set::from(ps);
        return set ? set->set_at(name, index, Type, &value) : kOfxStatErrBadHandle;
    });
}

// The N forms: index by index, stopping at the first failure.
template <class Visit>
OfxStatus each_index(OfxPropertySetHandle ps, int count, const void* values, Visit visit)
{
    // The handle is checked before count and values, and a count of 0 succeeds without calling
    // visit. When a later index fails, the earlier ones stay written.
    auto* set = property_set::from(ps);
    if (!set)
        return kOfxStatErrBadHandle;
    if (count < 0 || (count > 0 && values == nullptr))
        return kOfxStatErrValue;
    for (int i = 0; i < count; ++i) {
        const OfxStatus status = visit(*set, i);
        if (status != kOfxStatOK)
            return status;
    }
    return kOfxStatOK;
}

// &values[i] points to the i-th element; for strings that is the const char* const* that set_at
// expects.
template <int Slot, prop_type Type, class T>
OfxStatus set_n(OfxPropertySetHandle ps, const char* name, int count, const T* values)
{
    return faultable(function_names[Slot], ps, name, [&] {
        return each_index(ps, count, values,
                          [&](property_set& set, int i) { return set.set_at(name, i, Type, &values[i]); });
    });
}

template <int Slot, prop_type Type, class T>
OfxStatus get_one(OfxPropertySetHandle ps, const char* name, int index, T* value)
{
    return faultable(function_names[Slot], ps, name, [&] {
        auto* set = property_set::from(ps);
        if (!set)
            return kOfxStatErrBadHandle;
        // A null destination is refused rather than written through.
        return value ? set->get_at(name, index, Type, value) : kOfxStatErrValue;
    });
}

template <int Slot, prop_type Type, class T>
OfxStatus get_n(OfxPropertySetHandle ps, const char* name, int count, T* values)
{
    return faultable(function_names[Slot], ps, name, [&] {
        return each_index(ps, count, values,
                          [&](property_set& set, int i) { return set.get_at(name, i, Type, &values[i]); });
    });
}

OfxStatus prop_reset(OfxPropertySetHandle ps, const char* name)
{
    return faultable(function_names[16], ps, name, [&] {
        auto* set = property_set::from(ps);
        return set ? set->reset(name) : kOfxStatErrBadHandle;
    });
}

OfxStatus prop_dimension(OfxPropertySetHandle ps, const char* name, int* count)
{
    return faultable(function_names[17], ps, name, [&] {
        auto* set = property_set::from(ps);
        return set ? set->dimension(name, count) : kOfxStatErrBadHandle;
    });
}

// The entry order must match OfxPropertySuiteV1's members, and each Slot number indexes
// function_names at the same position.
const OfxPropertySuiteV1 suite = {
    set_one<0, prop_type::pointer, void*>,
    set_one<1, prop_type::string, const char*>,
    set_one<2, prop_type::real, double>,
    set_one<3, prop_type::integer, int>,
    set_n<4, prop_type::pointer, void*>,
    set_n<5, prop_type::string, const char*>,
    set_n<6, prop_type::real, double>,
    set_n<7, prop_type::integer, int>,
    get_one<8, prop_type::pointer, void*>,
    get_one<9, prop_type::string, char*>,
    get_one<10, prop_type::real, double>,
    get_one<11, prop_type::integer, int>,
    get_n<12, prop_type::pointer, void*>,
    get_n<13, prop_type::string, char*>,
    get_n<14, prop_type::real, double>,
    get_n<15, prop_type::integer, int>,
    prop_reset,
    prop_dimension,
};

} // namespace

// Returns the single static table, so every caller gets the same function pointers.
const OfxPropertySuiteV1* property_suite() { return &suite; }

} // namespace ofxhost

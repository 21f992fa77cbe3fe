#pragma once
// Switchable failures of the host's suite functions, one function at a time,
// the way a host that runs out of something or has lost an object answers.
// They are process-wide, as the suite tables are: every host of the process
// shows the fault while it is set.

#include "sdk/ofx_core.h"

#include <optional>
#include <string>
#include <utility>

namespace ofxhost {

struct suite_fault {
    // The suite member as the standard names it ("getPropertySet",
    // "propGetIntN", "clipDefine", ...), or "fetchSuite" of the host record.
    std::string function;
    // Only calls about this name (the property, clip, parameter or suite);
    // empty: every call of the function.
    std::string name;
    OfxStatus status = kOfxStatFailed;  // what the call answers
    // Answer OK but hand out a null handle (or, for fetchSuite, no suite).
    bool null_out = false;
    // Do the call's work, then answer `status` all the same.
    bool done_anyway = false;
};

void set_suite_fault(suite_fault fault);
void clear_suite_fault();
// Calls that showed the fault since it was set.
int suite_fault_hits();

// Sets a fault for the scope's lifetime.
class scoped_suite_fault {
public:
    explicit scoped_suite_fault(suite_fault fault) { set_suite_fault(std::move(fault)); }
    ~scoped_suite_fault() { clear_suite_fault(); }
    scoped_suite_fault(const scoped_suite_fault&) = delete;
    scoped_suite_fault& operator=(const scoped_suite_fault&) = delete;
};

// Suite calls, since the process started, that were handed a null handle
// (property set, effect, clip, parameter set or parameter): a plug-in must
// never pass one on.
int null_handle_calls();

// For the suite functions: the fault a call of `function` about `name` (may
// be null) shows, counted as a hit; none when it goes through.
std::optional<suite_fault> suite_fault_for(const char* function, const char* name = nullptr);
void count_null_handle(const void* handle);

// Runs a suite call on `handle` (`call` answers its status) as the fault says.
template <class Call>
OfxStatus faultable(const char* function, const void* handle, const char* name, Call&& call)
{
    count_null_handle(handle);
    const std::optional<suite_fault> fault = suite_fault_for(function, name);
    if (!fault)
        return call();
    if (fault->done_anyway)
        call();
    return fault->status;
}

// The same for a call that hands out a handle through `out`.
template <class Handle, class Call>
OfxStatus faultable_out(const char* function, const void* handle, const char* name, Handle* out, Call&& call)
{
    count_null_handle(handle);
    const std::optional<suite_fault> fault = suite_fault_for(function, name);
    if (!fault)
        return call();
    if (fault->null_out) {
        if (out)
            *out = nullptr;
        return kOfxStatOK;
    }
    if (fault->done_anyway)
        call();
    return fault->status;
}

} // namespace ofxhost

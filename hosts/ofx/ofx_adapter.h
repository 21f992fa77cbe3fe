#pragma once
// What the OpenFX adapter's parts share: the host's suites, the process-wide
// describe component and instance registry, and the actions.

#include "sdk/ofx_image_effect.h"
#include "sdk/ofx_param.h"
#include "sdk/ofx_property.h"
#include "sdk/ofx_services.h"
#include "shared/icomponent_v1.h"

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>

namespace tonvane_ofx {

struct host_suites {
    const OfxImageEffectSuiteV1* image_effect = nullptr;
    const OfxPropertySuiteV1* property = nullptr;
    const OfxInteractSuiteV1* interact = nullptr;
    const OfxParameterSuiteV1* parameter = nullptr;
    const OfxMemorySuiteV1* memory = nullptr;
    const OfxMultiThreadSuiteV1* multithread = nullptr;
    const OfxMessageSuiteV1* message = nullptr;

    bool operator==(const host_suites&) const = default;
    // The three without which no action can work.
    bool complete() const { return image_effect && property && parameter; }
};

// The suites of the last load that found the required ones. Renders read
// them without a lock while a host may load again, so a load publishes a
// whole table in one step and no table is ever freed or changed.
class suite_table {
public:
    const host_suites* operator->() const noexcept { return current.load(std::memory_order_acquire); }
    // Makes `suites` the current table; callers hold the set-up lock.
    void publish(const host_suites& suites);

private:
    static constexpr host_suites none{};
    std::atomic<const host_suites*> current{&none};
};

extern OfxHost* gHost;
extern suite_table gHostSuites;
extern std::shared_ptr<qv1::icomponent_v1> gDescribeComponent;

// Host parameters of the adapter's own.
inline constexpr const char* open_gui_param = "Open GUI";
inline constexpr const char* state_param = "binaryStateParam";

// What the host keeps in an instance's "OfxPropInstanceData".
struct ofx_instance_data {
    std::uint64_t token = 0;
    std::atomic<bool> open_gui_requested{false};
    // Renders of one instance never overlap: a host that ignores the default
    // instance-safe threading would otherwise rebuild the table under rows
    // that are reading it.
    std::mutex render_mutex;
};

struct instance_entry {
    std::shared_ptr<ofx_instance_data> data;
    std::shared_ptr<qv1::icomponent_v1> component;
};

// Instances by the host's instance handle, the one thing a host cannot copy
// from one instance to another: clones, pastes and stale copies carry another
// instance's "OfxPropInstanceData", never its handle. Hosts may create,
// render and destroy on different threads, so every access holds the lock.
class instance_registry {
public:
    // Registers the entry as the handle's instance under a token no live
    // instance has; an earlier instance of the handle is released.
    std::uint64_t add(const void* handle, instance_entry entry);
    bool find(const void* handle, instance_entry& entry);
    // Takes the handle's entry out of the registry; false when it has none.
    bool take(const void* handle, instance_entry& entry);

private:
    std::uint64_t draw_token();

    std::mutex mutex;
    std::map<const void*, instance_entry> entries;
    std::mt19937_64 random;
    bool seeded = false;
};

extern instance_registry gInstances;

// The render could not get at its images; `status` is the host's answer when
// it refused them.
struct NoImageEx {
    OfxStatus status = kOfxStatFailed;
};

// The effect this plug-in wraps; defined next to the plug-in's entry.
std::shared_ptr<qv1::icomponent_v1> make_effect_component();

// The host application's window that has the keyboard focus, or null.
void* host_main_window();

// System log lines. Never throw: they are also written on the way out of
// failures, where nothing may escape to the host.
void log_line(const char* text) noexcept;

template <class... Args>
void log_format(fmt::format_string<Args...> format, Args&&... args) noexcept
{
    try {
        const std::string text = fmt::format(format, std::forward<Args>(args)...);
        log_line(text.c_str());
    } catch (...) {
    }
}

OfxStatus Describe(OfxImageEffectHandle descriptor);
OfxStatus DescribeInContext(OfxImageEffectHandle descriptor);
OfxStatus CreateInstance(OfxImageEffectHandle instance);
OfxStatus DestroyInstance(OfxImageEffectHandle instance);
OfxStatus InstanceChanged(OfxImageEffectHandle instance, OfxPropertySetHandle in_args);
OfxStatus Render(OfxImageEffectHandle instance, OfxPropertySetHandle in_args);

// Host parameter values into the component; NaN time: the current values.
void SetAllParamsToComponent(OfxImageEffectHandle instance, const std::shared_ptr<qv1::icomponent_v1>& component,
                             double time);
// Parameters changed inside the plug-in back to the host; NaN time: as plain values.
void SetDirtyParamsToHost(OfxImageEffectHandle instance, const std::shared_ptr<qv1::icomponent_v1>& component,
                          double time);
// The component's state into "binaryStateParam", in Base64.
void StoreStateInHost(OfxImageEffectHandle instance, const std::shared_ptr<qv1::icomponent_v1>& component);

// The status of a host call that hands out a handle: kOfxStatErrBadHandle
// when it answered OK without one, which must not be passed on. The handle
// is taken by reference: it is read after the call has written it.
template <class Handle>
OfxStatus handed_out(OfxStatus status, const Handle& handle)
{
    return status == kOfxStatOK && handle == nullptr ? kOfxStatErrBadHandle : status;
}

} // namespace tonvane_ofx

// The plug-in's exported entry points, its process-wide state, the main entry
// with its action table, the load action and the exception handlers.

#include "ofx_adapter.h"

#include "platform/log.h"
#include "shared/event.h"

#include <fmt/format.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <stdexcept>

#define TONVANE_OFX_EXPORT extern "C" __attribute__((visibility("default")))

namespace tonvane_ofx {

OfxHost* gHost = nullptr;
suite_table gHostSuites;
// Set up at load in this order: the registry, then the empty describe slot.
instance_registry gInstances;
std::shared_ptr<qv1::icomponent_v1> gDescribeComponent;

void suite_table::publish(const host_suites& suites)
{
    if (*current.load() == suites)
        return;
    // Every table published stays: a render that read an older one may still
    // be using it. Hosts hand out the same suites at every load, so there are
    // as many as there are different tables, and a table seen before is reused.
    static auto* published = new std::deque<host_suites>();  // lives until the process ends
    const host_suites* table = nullptr;
    for (const host_suites& t : *published)
        if (t == suites)
            table = &t;
    if (table == nullptr)
        table = &published->emplace_back(suites);
    current.store(table, std::memory_order_release);
}

void log_line(const char* text) noexcept
{
    try {
        platform::system_log(text);
    } catch (...) {
    }
}

namespace {

std::string& plugin_identifier()
{
    static std::string identifier;  // lives until the process ends
    return identifier;
}

// Some hosts load, describe and create instances on their render threads,
// several at once. The process-wide set-up (host record, suites, describe
// component, plug-in record) is only ever touched under this lock, and a
// value already in place is not written again, so that the threads reading
// it without the lock never see a write; the suites change only as a whole
// table, published atomically.
std::mutex& setup_mutex()
{
    static std::mutex mutex;  // lives until the process ends
    return mutex;
}

template <class T>
void set_if_changed(T& slot, T value)
{
    if (!(slot == value))
        slot = value;
}

void SetHost(OfxHost* host)
{
    std::lock_guard lock(setup_mutex());
    set_if_changed(gHost, host);
}

OfxStatus PluginMainEntry(const char* action, const void* handle, OfxPropertySetHandle in_args,
                          OfxPropertySetHandle out_args) noexcept;

OfxPlugin gPlugin = {
    kOfxImageEffectPluginApi, kOfxImageEffectPluginApiVersion, nullptr, 1, 0, SetHost, PluginMainEntry,
};

const void* fetch(const char* name)
{
    return gHost->fetchSuite(gHost->host, name, 1);
}

OfxStatus Load()
{
    if (gHost == nullptr || gHost->fetchSuite == nullptr) {
        log_line("No host record: the host never called setHost.");
        return kOfxStatErrMissingHostFeature;
    }
    host_suites s;
    s.image_effect = static_cast<const OfxImageEffectSuiteV1*>(fetch(kOfxImageEffectSuite));
    s.property = static_cast<const OfxPropertySuiteV1*>(fetch(kOfxPropertySuite));
    s.parameter = static_cast<const OfxParameterSuiteV1*>(fetch(kOfxParameterSuite));
    s.memory = static_cast<const OfxMemorySuiteV1*>(fetch(kOfxMemorySuite));
    s.multithread = static_cast<const OfxMultiThreadSuiteV1*>(fetch(kOfxMultiThreadSuite));
    s.message = static_cast<const OfxMessageSuiteV1*>(fetch(kOfxMessageSuite));
    s.interact = static_cast<const OfxInteractSuiteV1*>(fetch(kOfxInteractSuite));
    // A load that falls short changes nothing: live instances keep the
    // suites they were made with.
    if (!s.complete()) {
        log_line("Host suites missing at load.");
        return kOfxStatErrMissingHostFeature;
    }
    gHostSuites.publish(s);
    return kOfxStatOK;
}

bool is_setup_action(const char* action)
{
    return std::strcmp(action, kOfxActionLoad) == 0 || std::strcmp(action, kOfxActionUnload) == 0 ||
           std::strcmp(action, kOfxActionDescribe) == 0 ||
           std::strcmp(action, kOfxImageEffectActionDescribeInContext) == 0;
}

// Actions that need a suite the host did not give are refused, not crashed on.
bool suites_ready()
{
    return gHostSuites->complete();
}

// Runs an action; what it throws is logged and becomes a status: memory
// exhaustion kOfxStatErrMemory, an int that number, anything else
// kOfxStatErrUnknown. Nothing leaves for the host.
template <class Action>
OfxStatus contained(Action&& action) noexcept
{
    try {
        return action();
    } catch (const std::bad_alloc&) {
        log_line("OFX Plugin Memory error.");
        return kOfxStatErrMemory;
    } catch (const std::exception& e) {
        log_format("OFX Plugin error: {0}", e.what());
        return kOfxStatErrUnknown;
    } catch (int code) {
        log_format("OFX Plugin error code: {0}", code);
        return code;
    } catch (...) {
        log_line("OFX Plugin error (unknown)");
        return kOfxStatErrUnknown;
    }
}

// The actions the plug-in traps, in the order they are matched, each with the
// failures its documentation lets it answer besides kOfxStatFailed.
struct trapped_action {
    const char* name;
    OfxStatus (*run)(OfxImageEffectHandle effect, OfxPropertySetHandle in_args);
    bool answers_memory;           // kOfxStatErrMemory: the host may purge and call again
    bool answers_missing_feature;  // kOfxStatErrMissingHostFeature: the host drops the effect
};

const trapped_action trapped_actions[] = {
    {kOfxActionDescribe, [](OfxImageEffectHandle e, OfxPropertySetHandle) { return Describe(e); }, true, true},
    {kOfxActionCreateInstance, [](OfxImageEffectHandle e, OfxPropertySetHandle) { return CreateInstance(e); }, true,
     false},
    {kOfxImageEffectActionDescribeInContext,
     [](OfxImageEffectHandle e, OfxPropertySetHandle) { return DescribeInContext(e); }, true, true},
    {kOfxImageEffectActionRender, Render, true, false},
    {kOfxActionInstanceChanged, InstanceChanged, false, false},
    {kOfxActionDestroyInstance, [](OfxImageEffectHandle e, OfxPropertySetHandle) { return DestroyInstance(e); },
     false, false},
};

// What the action answers for `status`: only what its documentation lists.
// A host's failure passed on as it stands would mean something else there
// (kOfxStatReplyDefault: "not trapped, all is well"), so any other becomes
// kOfxStatFailed.
OfxStatus documented_answer(const trapped_action& action, OfxStatus status)
{
    if (status == kOfxStatOK || (status == kOfxStatErrMemory && action.answers_memory) ||
        (status == kOfxStatErrMissingHostFeature && action.answers_missing_feature))
        return status;
    return kOfxStatFailed;
}

OfxStatus Dispatch(const char* action, const void* handle, OfxPropertySetHandle in_args)
{
    auto effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
    std::unique_lock<std::mutex> setup_lock;
    if (is_setup_action(action))
        setup_lock = std::unique_lock<std::mutex>(setup_mutex());
    if (std::strcmp(action, kOfxActionLoad) == 0)
        return Load();
    for (const trapped_action& trapped : trapped_actions) {
        if (std::strcmp(action, trapped.name) != 0)
            continue;
        if (!suites_ready()) {
            log_format("Host suites missing for {0}", action);
            return documented_answer(trapped, kOfxStatErrMissingHostFeature);
        }
        return documented_answer(trapped, contained([&] { return trapped.run(effect, in_args); }));
    }
    return kOfxStatReplyDefault;
}

OfxStatus PluginMainEntry(const char* action, const void* handle, OfxPropertySetHandle in_args,
                          OfxPropertySetHandle) noexcept
{
    return contained([&] {
        log_format("OFX action received: {0}", action ? action : "");
        if (action == nullptr)
            return kOfxStatReplyDefault;
        return Dispatch(action, handle, in_args);
    });
}

} // namespace

} // namespace tonvane_ofx

using namespace tonvane_ofx;

TONVANE_OFX_EXPORT int OfxGetNumberOfPlugins()
{
    return 1;
}

TONVANE_OFX_EXPORT OfxPlugin* OfxGetPlugin(int nth)
{
    try {
        std::lock_guard lock(setup_mutex());
        if (!gDescribeComponent) {
            gDescribeComponent = make_effect_component();
            log_format("Wrapper version is {0}", 4);
        }
        if (plugin_identifier().empty())
            plugin_identifier() = gDescribeComponent->get_com_identifier();
        const qv1::version_info version = gDescribeComponent->get_version();
        // The host may be reading the record on another thread.
        set_if_changed(gPlugin.pluginIdentifier, plugin_identifier().c_str());
        set_if_changed(gPlugin.pluginVersionMajor, static_cast<unsigned>(version.major));
        set_if_changed(gPlugin.pluginVersionMinor, static_cast<unsigned>(version.minor));
        log_format("Register plugin: {0}", plugin_identifier());
    } catch (...) {
        // Without its describe component the plug-in cannot offer itself.
        log_line("OFX Plugin error: cannot make the describe component");
        return nullptr;
    }
    return nth == 0 ? &gPlugin : nullptr;
}

TONVANE_OFX_EXPORT void* GetHostMainWindowHandle()
{
    try {
        return host_main_window();
    } catch (...) {
        return nullptr;
    }
}

// Effect instances: the registry with its tokens, creation with the state
// stored in "binaryStateParam", destruction, and the "Open GUI" request.

#include "ofx_adapter.h"
#include "ofx_host_interface.h"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

namespace tonvane_ofx {

// ---- registry --------------------------------------------------------------

std::uint64_t instance_registry::draw_token()
{
    if (!seeded) {
        // A generator of our own: reseeding the C library's would change the
        // random numbers of the host we live in.
        const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        unsigned entropy[2] = {0, 0};
        try {
            std::random_device device;
            entropy[0] = device();
            entropy[1] = device();
        } catch (...) {
            // No entropy source: the clock alone still gives distinct tokens here.
        }
        std::seed_seq seed{entropy[0], entropy[1], static_cast<unsigned>(now), static_cast<unsigned>(now >> 32)};
        random.seed(seed);
        seeded = true;
    }
    const auto in_use = [this](std::uint64_t token) {
        return std::any_of(entries.begin(), entries.end(),
                           [token](const auto& live) { return live.second.data->token == token; });
    };
    std::uint64_t token = 0;
    do
        token = random();
    while (token == 0 || in_use(token));
    return token;
}

std::uint64_t instance_registry::add(const void* handle, instance_entry entry)
{
    instance_entry earlier;  // released after the lock: the component may take its time
    std::lock_guard lock(mutex);
    const std::uint64_t token = draw_token();
    entry.data->token = token;
    earlier = std::exchange(entries[handle], std::move(entry));
    return token;
}

bool instance_registry::find(const void* handle, instance_entry& entry)
{
    std::lock_guard lock(mutex);
    auto it = entries.find(handle);
    if (it == entries.end())
        return false;
    entry = it->second;
    return true;
}

bool instance_registry::take(const void* handle, instance_entry& entry)
{
    std::lock_guard lock(mutex);
    auto it = entries.find(handle);
    if (it == entries.end())
        return false;
    entry = std::move(it->second);
    entries.erase(it);
    return true;
}

namespace {

OfxStatus instance_properties(OfxImageEffectHandle instance, OfxPropertySetHandle& props)
{
    props = nullptr;
    if (instance == nullptr)
        return kOfxStatErrBadHandle;
    return handed_out(gHostSuites->image_effect->getPropertySet(instance, &props), props);
}

// Clears the instance's "OfxPropInstanceData" while it holds `record`: an
// address pasted or copied there from another instance is that one's.
void forget_record(OfxImageEffectHandle instance, const ofx_instance_data* record)
{
    OfxPropertySetHandle props = nullptr;
    void* held = nullptr;
    if (instance_properties(instance, props) == kOfxStatOK &&
        gHostSuites->property->propGetPointer(props, kOfxPropInstanceData, 0, &held) == kOfxStatOK &&
        held == record)
        gHostSuites->property->propSetPointer(props, kOfxPropInstanceData, 0, nullptr);
}

} // namespace

// ---- state parameter ---------------------------------------------------------

namespace {

bool state_param_handle(OfxImageEffectHandle instance, OfxParamHandle& handle)
{
    OfxParamSetHandle params = nullptr;
    handle = nullptr;
    return gHostSuites->image_effect->getParamSet(instance, &params) == kOfxStatOK && params &&
           gHostSuites->parameter->paramGetHandle(params, state_param, &handle, nullptr) == kOfxStatOK && handle;
}

void SetStateVectorInComponent(OfxImageEffectHandle instance, const std::shared_ptr<qv1::icomponent_v1>& component)
{
    OfxParamHandle handle = nullptr;
    if (!state_param_handle(instance, handle))
        return;
    OfxPropertySetHandle props = nullptr;
    if (gHostSuites->parameter->paramGetPropertySet(handle, &props) != kOfxStatOK)
        return;
    char* text = nullptr;
    if (gHostSuites->parameter->paramGetValue(handle, &text) != kOfxStatOK || text == nullptr)
        return;
    const size_t length = std::strlen(text);
    if (length < 4)
        return;  // too short to hold a single Base64 quantum
    std::vector<std::uint8_t> buffer(3 * (length / 4), 0);
    size_t decoded = 0;
    if (sodium_base642bin(buffer.data(), buffer.size(), text, length, nullptr, &decoded, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        decoded == 0)
        return;
    // Only the decoded bytes: the zeros after them would pass for stored
    // values. A blob shorter than the component's own was cut off.
    buffer.resize(decoded);
    if (buffer.size() < component->get_state_size())
        return;
    component->set_state(buffer, true);
}

template <class Step>
void guarded(const char* name, Step&& step)
{
    try {
        step();
    } catch (...) {
        log_format("Exception in {0}", name);
    }
}

} // namespace

void StoreStateInHost(OfxImageEffectHandle instance, const std::shared_ptr<qv1::icomponent_v1>& component)
{
    OfxParamHandle handle = nullptr;
    if (!state_param_handle(instance, handle))
        return;
    const std::vector<std::uint8_t> blob = component->get_state();
    const size_t length = sodium_base64_encoded_len(blob.size(), sodium_base64_VARIANT_ORIGINAL);
    std::vector<char> text(length + 1, '\0');
    sodium_bin2base64(text.data(), length, blob.data(), blob.size(), sodium_base64_VARIANT_ORIGINAL);
    gHostSuites->parameter->paramSetValue(handle, static_cast<const char*>(text.data()));
}

// ---- actions -----------------------------------------------------------------

OfxStatus CreateInstance(OfxImageEffectHandle instance)
{
    OfxPropertySetHandle props = nullptr;
    if (const OfxStatus status = instance_properties(instance, props); status != kOfxStatOK) {
        log_format("Cannot create the instance: its property set failed with {0}", status);
        return status;
    }
    std::shared_ptr<qv1::icomponent_v1> component = make_effect_component();
    auto host = std::make_shared<qv1::ofx_host_interface>(component);
    guarded("InitComponent", [&] { component->initialize(host); });
    guarded("SetStateVectorInComponent", [&] { SetStateVectorInComponent(instance, component); });
    guarded("SetAllParamsToComponent", [&] { SetAllParamsToComponent(instance, component, NAN); });

    instance_entry entry{std::make_shared<ofx_instance_data>(), component};
    // A host that will not keep the record fails the creation, as any failed
    // host call does: nothing of it is registered, and an earlier instance of
    // the handle goes on as it was.
    if (const OfxStatus status =
            gHostSuites->property->propSetPointer(props, kOfxPropInstanceData, 0, entry.data.get());
        status != kOfxStatOK) {
        log_format("Cannot attach the instance record: {0}", status);
        return status;
    }
    // Created again without a destroy (a host that reloaded its project): the
    // handle's earlier instance gives way to this one, made from what the
    // host holds now.
    const std::uint64_t token = gInstances.add(instance, std::move(entry));
    log_format("New component token is {0}", token);
    return kOfxStatOK;
}

OfxStatus DestroyInstance(OfxImageEffectHandle instance)
{
    if (instance == nullptr) {
        log_format("Cannot find the instance to destroy: {0}", kOfxStatErrBadHandle);
        return kOfxStatErrBadHandle;
    }
    // Found by the handle alone: the host goes on destroying the instance
    // whatever the answer, so its end must not wait on the host's properties.
    instance_entry entry;
    if (!gInstances.take(instance, entry))
        return kOfxStatOK;  // nothing of this handle's: never created, or destroyed already
    forget_record(instance, entry.data.get());
    return kOfxStatOK;
}

OfxStatus InstanceChanged(OfxImageEffectHandle instance, OfxPropertySetHandle in_args)
{
    char* name = nullptr;
    const OfxStatus status =
        in_args ? gHostSuites->property->propGetString(in_args, kOfxPropName, 0, &name) : kOfxStatErrBadHandle;
    if (status != kOfxStatOK || name == nullptr || std::strcmp(name, open_gui_param) != 0)
        return status;
    instance_entry entry;
    if (gInstances.find(instance, entry)) {
        log_line("Open GUI requested!");
        entry.data->open_gui_requested.store(true);
    }
    return status;
}

} // namespace tonvane_ofx

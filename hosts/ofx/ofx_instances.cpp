// Effect instances: the registry with its tokens, creation with the state
// stored in "binaryStateParam", destruction, and the "Open GUI" request.

#include "ofx_adapter.h"
#include "ofx_host_interface.h"

#include <fmt/format.h>
#include <sodium.h>

#include <chrono>
#include <cstring>
#include <exception>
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
    std::uint64_t token = 0;
    do
        token = random();
    while (token == 0 || entries.count(token) != 0);
    return token;
}

std::uint64_t instance_registry::add(instance_entry entry)
{
    std::lock_guard lock(mutex);
    const std::uint64_t token = draw_token();
    entry.data->token = token;
    live_records.insert(entry.data.get());
    entries.emplace(token, std::move(entry));
    return token;
}

bool instance_registry::find(const void* record, instance_entry& entry, std::uint64_t& token)
{
    std::lock_guard lock(mutex);
    if (record == nullptr || live_records.count(record) == 0)
        return false;
    token = static_cast<const ofx_instance_data*>(record)->token;
    auto it = entries.find(token);
    if (it == entries.end())
        return false;
    entry = it->second;
    return true;
}

bool instance_registry::find_token(std::uint64_t token, instance_entry& entry)
{
    std::lock_guard lock(mutex);
    auto it = entries.find(token);
    if (it == entries.end())
        return false;
    entry = it->second;
    return true;
}

bool instance_registry::erase(std::uint64_t token)
{
    instance_entry dropped;  // released after the lock: the component may take its time
    {
        std::lock_guard lock(mutex);
        auto it = entries.find(token);
        if (it == entries.end())
            return false;
        dropped = std::move(it->second);
        live_records.erase(dropped.data.get());
        entries.erase(it);
    }
    return true;
}

std::size_t instance_registry::size()
{
    std::lock_guard lock(mutex);
    return entries.size();
}

namespace {

OfxStatus instance_properties(OfxImageEffectHandle instance, OfxPropertySetHandle& props)
{
    props = nullptr;
    if (instance == nullptr)
        return kOfxStatErrBadHandle;
    return handed_out(gHostSuites->image_effect->getPropertySet(instance, &props), props);
}

OfxStatus read_record(OfxPropertySetHandle props, const void*& record)
{
    void* address = nullptr;
    const OfxStatus status = gHostSuites->property->propGetPointer(props, kOfxPropInstanceData, 0, &address);
    record = status == kOfxStatOK ? address : nullptr;
    return status;
}

} // namespace

OfxStatus instance_record(OfxImageEffectHandle instance, OfxPropertySetHandle& props, const void*& record)
{
    record = nullptr;
    if (const OfxStatus status = instance_properties(instance, props); status != kOfxStatOK)
        return status;
    return read_record(props, record);
}

const void* instance_record_address(OfxImageEffectHandle instance)
{
    OfxPropertySetHandle props = nullptr;
    const void* record = nullptr;
    return instance_record(instance, props, record) == kOfxStatOK ? record : nullptr;
}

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
    // Created again while it lives: a second component would be orphaned,
    // still registered, when its record replaced the first one's.
    const void* existing = nullptr;
    instance_entry live;
    std::uint64_t live_token = 0;
    if (read_record(props, existing) == kOfxStatOK && gInstances.find(existing, live, live_token) &&
        live.data->handle == instance) {
        log_format("Instance already created: token {0}", live_token);
        return kOfxStatErrExists;
    }

    std::shared_ptr<qv1::icomponent_v1> component = make_effect_component();
    auto host = std::make_shared<qv1::ofx_host_interface>(component);
    guarded("InitComponent", [&] { component->initialize(host); });
    guarded("SetStateVectorInComponent", [&] { SetStateVectorInComponent(instance, component); });
    guarded("SetAllParamsToComponent", [&] { SetAllParamsToComponent(instance, component, NAN); });

    instance_entry entry{std::make_shared<ofx_instance_data>(), component};
    ofx_instance_data* record = entry.data.get();
    record->handle = instance;
    const std::uint64_t token = gInstances.add(std::move(entry));
    log_format("New component token is {0}", token);

    // Without its record the host can never reach the instance again, not
    // even to destroy it: nothing may stay registered.
    if (const OfxStatus status = gHostSuites->property->propSetPointer(props, kOfxPropInstanceData, 0, record);
        status != kOfxStatOK) {
        gInstances.erase(token);
        log_format("Cannot attach the instance record: {0}", status);
        return status;
    }
    return kOfxStatOK;
}

OfxStatus DestroyInstance(OfxImageEffectHandle instance)
{
    OfxPropertySetHandle props = nullptr;
    const void* record = nullptr;
    if (const OfxStatus status = instance_record(instance, props, record); status != kOfxStatOK) {
        log_format("Cannot find the instance to destroy: {0}", status);
        return status;
    }
    instance_entry entry;
    std::uint64_t token = 0;
    // No record of ours: never created here, or destroyed already.
    if (!gInstances.find(record, entry, token))
        return kOfxStatOK;
    gInstances.erase(token);
    // The address is gone with the record; the host must not hand it back.
    gHostSuites->property->propSetPointer(props, kOfxPropInstanceData, 0, nullptr);
    return kOfxStatOK;
}

OfxStatus InstanceChanged(OfxImageEffectHandle instance, OfxPropertySetHandle in_args)
{
    char* name = nullptr;
    const OfxStatus status =
        in_args ? gHostSuites->property->propGetString(in_args, kOfxPropName, 0, &name) : kOfxStatErrBadHandle;
    if (status != kOfxStatOK || name == nullptr || std::strcmp(name, open_gui_param) != 0)
        return status;
    // The press is for the instance: one that cannot be looked up is not lost silently.
    OfxPropertySetHandle props = nullptr;
    const void* record = nullptr;
    if (const OfxStatus lookup = instance_record(instance, props, record); lookup != kOfxStatOK) {
        log_format("Cannot find the instance for Open GUI: {0}", lookup);
        return lookup;
    }
    instance_entry entry;
    std::uint64_t token = 0;
    if (gInstances.find(record, entry, token)) {
        log_line("Open GUI requested!");
        entry.data->open_gui_requested.store(true);
    }
    return status;
}

} // namespace tonvane_ofx

// Sequence data: the instance token and the component's state, kept by the
// host with each effect instance and saved with the project.

#include "aex_commands.h"
#include "aex_globals.h"
#include "aex_host_interface.h"
#include "aex_sequence_data.h"
#include "shared/localized_string.h"

#include <algorithm>
#include <cstring>
#include <regex>
#include <vector>

namespace qv1 {

namespace {

constexpr const char* legacy_warning =
    "{en:Parameters from $plugin can't be converted. Your image could look wrong. Please use the version of "
    "$plugin you used to store the project or put a fresh instance to the clip. You can use the presets in the "
    "GUI to convert your settings.}{de:Die Einstellungen der alten $plugin Version konnten nicht geladen werden. "
    "Bitte nutze die alte Version oder ziehe eine neue Instanz des Plugins auf den Clip. Du kannst die Presets "
    "in der GUI verwenden um die Einstellungen zu konvertieren.}";

constexpr const char* unreadable_warning =
    "{en:The stored settings of $plugin could not be read. The effect starts with its default settings.}"
    "{de:Die gespeicherten Einstellungen von $plugin konnten nicht gelesen werden. Der Effekt beginnt mit seinen "
    "Standardeinstellungen.}";

// Copies at most 255 bytes, cut at a character boundary, into the message field.
void set_message(PF_OutData* out_data, const std::string& text)
{
    std::size_t n = std::min<std::size_t>(text.size(), PF_MAX_EFFECT_MSG_LEN);
    while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80)
        --n;
    std::memcpy(out_data->return_msg, text.data(), n);
    out_data->return_msg[n] = 0;
}

// A warning of the restore in the host's message field, in the system language.
void show_warning(const char* warning, icomponent_v1& component, ihost_v1& host, PF_OutData* out_data)
{
    std::string text = std::regex_replace(warning, std::regex("\\$plugin"), component.get_name());
    text = get_localized_string(host.get_language(), text);
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    set_message(out_data, text);
}

} // namespace

locked_handle::locked_handle(const PF_HandleSuite2* s, PF_Handle h) : suite(s), handle(h)
{
    if (!handle)
        return;
    data = suite->host_lock_handle(handle);
    if (data)
        length = static_cast<std::size_t>(suite->host_get_handle_size(handle));
}

locked_handle::~locked_handle()
{
    unlock();
}

void locked_handle::unlock()
{
    if (data)
        suite->host_unlock_handle(handle);
    data = nullptr;
}

PF_Err find_instance(AEGP_SuiteHandler& suites, PF_InData* in_data, aex_instance& found)
{
    const PF_HandleSuite2* handles = suites.HandleSuite2();
    if (!in_data->sequence_data)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    found.handle = std::make_unique<locked_handle>(handles, in_data->sequence_data);
    if (!found.handle->has_header())
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    found.header = aex_sequence_data::read(found.handle->bytes());
    found.component = gComponents.find(found.header.token);
    return found.component ? PF_Err_NONE : PF_Err_INTERNAL_STRUCT_DAMAGED;
}

PF_Err find_component(AEGP_SuiteHandler& suites, PF_InData* in_data, std::shared_ptr<icomponent_v1>& component)
{
    aex_instance instance;
    PF_Err err = find_instance(suites, in_data, instance);
    component = std::move(instance.component);
    return err;
}

PF_Err SequenceSetup(PF_InData* in_data, PF_OutData* out_data)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const PF_HandleSuite2* handles = suites.HandleSuite2();
    std::shared_ptr<icomponent_v1> component = make_initialized_component();
    std::vector<std::uint8_t> state = component->get_state();

    PF_Handle handle = handles->host_new_handle(state.size() + aex_sequence_data::header_size);
    if (!handle)
        return PF_Err_OUT_OF_MEMORY;
    void* bytes = handles->host_lock_handle(handle);
    if (!bytes) {
        handles->host_dispose_handle(handle);
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    aex_sequence_data header{aex_sequence_data::magic_value, static_cast<std::int32_t>(state.size()), 0};
    try {
        header.token = gComponents.add(handle, component);
    } catch (...) {
        handles->host_unlock_handle(handle);
        handles->host_dispose_handle(handle);
        throw;
    }
    header.write(bytes);
    if (!state.empty())
        std::memcpy(static_cast<char*>(bytes) + aex_sequence_data::header_size, state.data(), state.size());
    record_host_window();
    out_data->sequence_data = handle;
    handles->host_unlock_handle(handle);
    return PF_Err_NONE;
}

PF_Err SequenceResetup(PF_InData* in_data, PF_OutData* out_data)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const PF_HandleSuite2* handles = suites.HandleSuite2();
    if (!in_data->sequence_data)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    const void* own = in_data->sequence_data;
    auto locked = std::make_unique<locked_handle>(handles, in_data->sequence_data);
    // No data, or too little to hold a header: a fresh instance, in a handle
    // of its own; what this handle held is given back.
    if (!locked->has_header()) {
        locked.reset();
        gComponents.retire(own);
        return SequenceSetup(in_data, out_data);
    }
    aex_sequence_data header = aex_sequence_data::read(locked->bytes());
    const std::size_t available = locked->size() - aex_sequence_data::header_size;
    // A state longer than the data that holds it is damaged: never read past it.
    const bool overlong = header.state_size > 0 && static_cast<std::size_t>(header.state_size) > available;

    // The same instance restored again (undo, reopen, its own data set up
    // anew) keeps its component; a record whose token another live instance
    // holds (a duplicate, an imported project, a copy restored at the same
    // time, a token drawn alike by another process) gets a component and a
    // token of its own.
    const component_registry::claim_result claimed =
        gComponents.claim(header.token, own, header.magic == aex_sequence_data::magic_value);
    if (claimed.what == component_registry::claim_result::refused)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    if (claimed.token != header.token) {
        header.token = claimed.token;
        header.write(locked->bytes());
    }
    const bool same_instance = claimed.what == component_registry::claim_result::keep;
    std::shared_ptr<icomponent_v1> component = same_instance ? claimed.component : make_initialized_component();

    std::vector<std::uint8_t> state;
    if (header.state_size > 0 && !overlong) {
        const auto* from = static_cast<const std::uint8_t*>(locked->bytes()) + aex_sequence_data::header_size;
        state.assign(from, from + header.state_size);
    }
    bool accepted = false;
    if (!overlong) {
        // A shared component may be rendering on other threads meanwhile.
        std::unique_lock<std::mutex> lock(gRenderMutex, std::defer_lock);
        if (same_instance)
            lock.lock();
        // The warning concerns this restore's state alone, not an earlier one of the token.
        if (auto own_host = std::dynamic_pointer_cast<aex_host_interface>(component->get_host()))
            own_host->begin_restore();
        accepted = component->set_state(state, true);
    }
    // Settings that cannot be read: the instance starts afresh, with a record
    // that later flattens and sessions can write to.
    const bool unreadable = !accepted;
    if (unreadable)
        component = make_initialized_component();
    // Filled in once its state is in place, so no render finds it half made.
    if ((!same_instance || unreadable) && !gComponents.fill(header.token, own, component))
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    locked->unlock();

    out_data->sequence_data = in_data->sequence_data;
    const std::size_t n = component->get_state_size();
    const std::size_t stored = header.state_size < 0 ? 0 : static_cast<std::size_t>(header.state_size);
    const bool resize = n != stored || n > available;
    if (resize || unreadable) {
        if (resize) {
            const bool moved = gComponents.resize_owner(own, header.token, [&](const void*& moved_to) {
                if (handles->host_resize_handle(n + aex_sequence_data::header_size, &out_data->sequence_data))
                    return false;
                moved_to = out_data->sequence_data;
                return true;
            });
            if (!moved)
                return PF_Err_INTERNAL_STRUCT_DAMAGED;
        }
        locked_handle resized(handles, out_data->sequence_data);
        if (resized.bytes()) {
            std::vector<std::uint8_t> current;
            {
                std::lock_guard lock(gRenderMutex);
                current = component->get_state();
            }
            std::size_t room = resized.size() >= aex_sequence_data::header_size
                                   ? resized.size() - aex_sequence_data::header_size
                                   : 0;
            std::size_t copied = std::min({current.size(), n, room});
            header.state_size = static_cast<std::int32_t>(copied);
            if (resized.size() >= aex_sequence_data::header_size)
                header.write(resized.bytes());
            if (copied)
                std::memcpy(static_cast<char*>(resized.bytes()) + aex_sequence_data::header_size, current.data(),
                            copied);
        }
    }

    std::shared_ptr<ihost_v1> host = component->get_host();
    if (host && unreadable)
        show_warning(unreadable_warning, *component, *host, out_data);
    else if (host && host->has_legacy_parameters())
        show_warning(legacy_warning, *component, *host, out_data);
    return PF_Err_NONE;
}

PF_Err SequenceFlatten(PF_InData* in_data, PF_OutData* out_data)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    aex_instance instance;
    if (PF_Err err = find_instance(suites, in_data, instance))
        return err;
    std::vector<std::uint8_t> state;
    {
        // A render's frame set-up may be writing the parameters meanwhile.
        std::lock_guard lock(gRenderMutex);
        state = instance.component->get_state();
    }
    if (instance.header.state_size < 0 || state.size() != static_cast<std::size_t>(instance.header.state_size) ||
        instance.handle->size() < aex_sequence_data::header_size + state.size())
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    if (!state.empty())
        std::memcpy(static_cast<char*>(instance.handle->bytes()) + aex_sequence_data::header_size, state.data(),
                    state.size());
    out_data->sequence_data = in_data->sequence_data;
    return PF_Err_NONE;
}

PF_Err SequenceSetdown(PF_InData* in_data, PF_OutData* out_data)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    PF_Err err;
    {
        aex_instance instance;
        err = find_instance(suites, in_data, instance);
    }
    if (!in_data->sequence_data)
        return err;
    // The entry the handle holds is retired whatever token its record carries
    // now: the record holds all a later restore needs (an undo brings it
    // back), so only the token stays. A handle that holds no entry is
    // disposed only when its token finds a component.
    if (!gComponents.retire(in_data->sequence_data) && err)
        return err;
    suites.HandleSuite2()->host_dispose_handle(in_data->sequence_data);
    in_data->sequence_data = nullptr;
    out_data->sequence_data = nullptr;
    return PF_Err_NONE;
}

} // namespace qv1

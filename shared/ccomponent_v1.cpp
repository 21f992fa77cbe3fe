/*
 * Base component that the effect builds on. It supplies identity strings, the host connection,
 * parameter lookup by index, uid or name, bypass through the first parameter flagged as bypass,
 * and reset and cancel by restoring saved state blobs. initialize must run before terminate. It
 * stores the host, runs the init_component hook, tells the host, then captures default_state, so a
 * reset returns the values as they stood after initialisation. Several virtual hooks do nothing
 * here.
 */
#include "shared/ccomponent_v1.h"

#include "shared/deliverable.h"
#include "shared/iutils.h"

namespace qv1 {

namespace {

// The maker's manual page of this effect.
constexpr const char* manual_address = "https://www.quorvel.com/manuals/?product=72";

} // namespace

ccomponent_v1::ccomponent_v1()
{
    // -1 marks every undo slot as holding no snapshot, so snapshot_available refuses them until
    // save_state fills them.
    undo_slot_number.fill(-1);
    flush_state_stack();
}

ccomponent_v1::~ccomponent_v1()
{
    // Parameters are released last to first, before the view and then the host.
    while (!parameters.empty())
        parameters.pop_back();
    view.reset();
    host.reset();
}

bool ccomponent_v1::query_interface(const std::string& name, iobject** out)
{
    return answer_query(name, ifc_id, this, out);
}

std::shared_ptr<iview_v1> ccomponent_v1::create_view()
{
    // The base offers no view and returns an empty pointer.
    return {};
}

std::string ccomponent_v1::get_name() const
{
    return "Tonvane";
}

std::string ccomponent_v1::get_vendor() const
{
    return "Quorvel";
}

std::string ccomponent_v1::get_com_identifier() const
{
    // Joins "com.", a fixed vendor segment, a dot and deliverable_identifier().
    return std::string("com.") + "quorvel" + "." + deliverable_identifier();
}

version_info ccomponent_v1::get_version() const
{
    return {1, 2, 0, 0};
}

std::shared_ptr<ihost_v1> ccomponent_v1::get_host()
{
    return host;
}

void ccomponent_v1::initialize(std::shared_ptr<ihost_v1> new_host)
{
    // A null host is ignored and any host already held is kept.
    if (!new_host)
        return;
    host = std::move(new_host);
    init_component();
    host->notify(event{event_initialize, invalid_id});
    // Captured after the initialize notification, so any values changed in answer to it count as
    // defaults.
    default_state = get_state();
}

void ccomponent_v1::terminate()
{
    // Without a host this does nothing, so a second terminate is harmless; the view is dropped
    // before the host hears of it.
    if (!host)
        return;
    view.reset();
    host->notify(event{event_terminate, invalid_id});
    for (auto& parameter : parameters)
        parameter.reset();
    parameters.clear();
    host.reset();
}

void ccomponent_v1::init_component() {}

bool ccomponent_v1::is_state_rejected(std::vector<std::uint8_t>&, bool, std::string& reason)
{
    reason.clear();
    return false;
}

int ccomponent_v1::get_parameter_count() const
{
    return static_cast<int>(parameters.size());
}

std::shared_ptr<iparameter_v1> ccomponent_v1::get_parameter(int index)
{
    if (index < 0 || index >= static_cast<int>(parameters.size()))
        return {};
    return parameters[static_cast<std::size_t>(index)];
}

std::shared_ptr<iparameter_v1> ccomponent_v1::get_parameter(uid id)
{
    // Linear search that skips null entries; when uids repeat, the first match wins.
    for (const auto& parameter : parameters)
        if (parameter && parameter->get_uid() == id)
            return parameter;
    return {};
}

std::shared_ptr<iparameter_v1> ccomponent_v1::get_parameter(std::string name)
{
    return get_parameter(make_uid(name));
}

std::shared_ptr<iview_v1> ccomponent_v1::get_view()
{
    return view;
}

void ccomponent_v1::notify(event) {}

void ccomponent_v1::process_pixel(int, int, const argb_float&, argb_float&) {}

void ccomponent_v1::open_manual()
{
    iutils::get_instance()->open_url(manual_address);
}

void ccomponent_v1::idle() {}

std::shared_ptr<iparameter_v1> ccomponent_v1::find_bypass_parameter()
{
    int count = get_parameter_count();
    for (int i = 0; i < count; ++i) {
        auto parameter = get_parameter(i);
        if (parameter && (parameter->get_flags() & param_flag_bypass) != 0)
            return parameter;
    }
    return {};
}

bool ccomponent_v1::has_bypass()
{
    return find_bypass_parameter() != nullptr;
}

void ccomponent_v1::set_bypass(bool bypass)
{
    auto parameter = find_bypass_parameter();
    if (!parameter)
        return;
    param_value record = parameter->get_param_value();
    // Only the first byte of the bypass parameter's value changes; the rest of its record is
    // written back as read, not as from the host.
    record.value.bytes[0] = bypass ? 1 : 0;
    parameter->set_param_value(record, false);
}

bool ccomponent_v1::get_bypass()
{
    auto parameter = find_bypass_parameter();
    return parameter && parameter->get_param_value().value.bytes[0] != 0;
}

void ccomponent_v1::reset_to_default()
{
    set_state(default_state, false);
}

void ccomponent_v1::cancel_effect()
{
    if (host)
        host->notify(event{event_cancel, invalid_id});
    // The host hears of the cancel before the restore. If save_cancel_state never ran,
    // cancel_state is empty and set_state rejects it, so no value changes.
    set_state(cancel_state, false);
}

void ccomponent_v1::handle_unknown_parameter(uid id, const param_value&, bool)
{
    // An id found in a restored blob but matching no parameter is only reported to the host.
    if (host)
        host->notify(event{event_unknown_parameter, id});
}

} // namespace qv1

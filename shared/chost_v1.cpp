/*
 * Default host with a fixed identity and no host window or colour management. notify keeps a dirty
 * flag and a legacy-parameters flag, then passes every event on to the owning component if it
 * still exists. The component is held weakly, so the host never keeps it alive.
 */
#include "shared/chost_v1.h"

namespace qv1 {

chost_v1::chost_v1(std::weak_ptr<icomponent_v1> owner) : component(std::move(owner)) {}

bool chost_v1::query_interface(const std::string& name, iobject** out)
{
    return answer_query(name, ifc_id, this, out);
}

std::int32_t chost_v1::get_type() const
{
    return 0;
}

std::string chost_v1::get_vendor() const
{
    return "Quorvel";
}

std::string chost_v1::get_name() const
{
    return "QV Default Host V1";
}

version_info chost_v1::get_version() const
{
    return {1, 2, 0, 0};
}

language_id chost_v1::get_language() const
{
    return language_english;
}

bool chost_v1::get_host_window(void**)
{
    return false;
}

project_info chost_v1::get_project_info() const
{
    return {0, 24};
}

bool chost_v1::has_working_color_profile() const
{
    return false;
}

bool chost_v1::convert_to_working_color_profile(param_argb&)
{
    return false;
}

bool chost_v1::convert_to_monitor_color_profile(image&)
{
    return false;
}

bool chost_v1::schedule_render()
{
    // Raises the dirty flag and forwards the event through notify; always reports true.
    notify(event{event_render_requested, invalid_id});
    return true;
}

void chost_v1::notify(event e)
{
    switch (e.type) {
    case event_initialize:
        // A new initialize clears the legacy mark that unknown parameters found in a restored
        // state set.
        legacy_parameters = false;
        break;
    case event_parameter_changed_by_host:
    case event_parameter_changed:
    case event_render_requested:
        // Set by parameter changes and render requests and cleared by render setup;
        // component_is_dirty reads it.
        dirty.exchange(true);
        break;
    case event_render_setup:
        dirty.exchange(false);
        break;
    case event_unknown_parameter:
        legacy_parameters = true;
        break;
    default:
        break;
    }
    // The flags change even when the component is gone; only the forwarding is skipped.
    if (auto c = component.lock())
        c->notify(e);
}

bool chost_v1::component_is_dirty() const
{
    return dirty.load();
}

bool chost_v1::has_legacy_parameters() const
{
    return legacy_parameters;
}

} // namespace qv1

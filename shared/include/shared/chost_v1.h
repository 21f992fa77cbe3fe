#pragma once
// The default host object: keeps the dirty and legacy-parameter bookkeeping the
// editor loops rely on and forwards every event to the component. Adapters
// derive from it and call its notify from their own.

#include <atomic>
#include <memory>
#include <string>

#include "shared/icomponent_v1.h"
#include "shared/ihost_v1.h"

namespace qv1 {

class chost_v1 : public ihost_v1 {
public:
    static constexpr uid ifc_id = make_uid("chost_v1");

    explicit chost_v1(std::weak_ptr<icomponent_v1> component);
    ~chost_v1() override = default;

    bool query_interface(const std::string& name, iobject** out) override;

    std::int32_t get_type() const override;
    std::string get_vendor() const override;
    std::string get_name() const override;
    version_info get_version() const override;
    language_id get_language() const override;
    bool get_host_window(void** window) override;
    project_info get_project_info() const override;
    bool has_working_color_profile() const override;
    bool convert_to_working_color_profile(param_argb& color) override;
    bool convert_to_monitor_color_profile(image& picture) override;
    bool schedule_render() override;
    void notify(event e) override;
    bool component_is_dirty() const override;
    bool has_legacy_parameters() const override;

protected:
    std::weak_ptr<icomponent_v1> component;
    // Written by render threads and the editor's thread alike.
    std::atomic<bool> dirty{false};
    bool legacy_parameters = false;
};

} // namespace qv1

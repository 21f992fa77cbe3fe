#pragma once
// The component's window on the application that runs it.

#include <cstdint>

#include "shared/event.h"
#include "shared/image.h"
#include "shared/iobject.h"
#include "shared/types.h"

namespace qv1 {

class ihost_v1 : public iobject {
public:
    ~ihost_v1() override = default;

    // 0 for the default host; the adapters answer their own codes.
    virtual std::int32_t get_type() const = 0;
    virtual std::string get_vendor() const = 0;
    virtual std::string get_name() const = 0;
    virtual version_info get_version() const = 0;
    virtual language_id get_language() const = 0;
    // Writes the native parent window for the editor when there is one.
    virtual bool get_host_window(void** window) = 0;
    virtual project_info get_project_info() const = 0;
    virtual bool has_working_color_profile() const = 0;
    virtual bool convert_to_working_color_profile(param_argb& color) = 0;
    // Converts in place; size and format are kept.
    virtual bool convert_to_monitor_color_profile(image& picture) = 0;
    virtual bool schedule_render() = 0;
    virtual void notify(event e) = 0;
    virtual bool component_is_dirty() const = 0;
    virtual bool has_legacy_parameters() const = 0;
};

} // namespace qv1

#pragma once
// What components, parameters and host objects exchange through notify.

#include <cstdint>
#include <memory>

#include "shared/types.h"

namespace qv1 {

struct image;

enum event_type : std::int32_t {
    event_initialize = 0,
    event_terminate = 1,
    event_parameter_changed_by_host = 2,  // value set with from_host true
    event_parameter_changed = 3,          // value set with from_host false
    event_parameter_enabled_changed = 4,
    event_render_setup = 5,               // a preview carries its input image
    event_render = 6,                     // a preview carries input and output images
    event_render_setdown = 7,
    event_render_requested = 8,
    event_cancel = 9,
    event_unknown_parameter = 10,         // a stored state named an unknown parameter
};

// Lives for one notify call; an expired image reference means "no image".
struct event {
    event_type type = event_initialize;
    uid id = invalid_id;  // the parameter concerned for codes 2, 3, 4 and 10
    std::weak_ptr<image> input_image;
    std::weak_ptr<image> output_image;

    event() = default;
    event(event_type code, uid parameter = invalid_id, std::weak_ptr<image> input = {},
          std::weak_ptr<image> output = {})
        : type(code), id(parameter), input_image(std::move(input)), output_image(std::move(output))
    {
    }
};

} // namespace qv1

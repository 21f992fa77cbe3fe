#pragma once
// The interface through which the adapters transform whole rows instead of
// calling process_pixel for every pixel: the engine's own row loop, and the
// table itself for loops that convert host pixels around the inlined look-up
// (lut_lanes.h).

#include <cstddef>

#include "shared/iobject.h"
#include "shared/types.h"

namespace qv1 {

class lut_renderer : public iobject {
public:
    static constexpr uid ifc_id = make_uid("lut_renderer");

    ~lut_renderer() override = default;
    // The padded table (lut_kernel.h) process_pixel reads. Its address lasts as
    // long as the component; events 0 and 5 rewrite it and must not overlap
    // its readers.
    virtual const argb_float* get_padded_lut() const = 0;
    // process_pixel on n colours: out[i] gets the result for in[i], bit for bit.
    // in and out are the same array or do not overlap. Safe from many threads.
    virtual void process_row(const argb_float* in, argb_float* out, std::size_t n) = 0;
};

// The padded table of an object that offers one, else nullptr: components
// that only offer process_pixel are transformed pixel by pixel.
inline const argb_float* find_padded_lut(iobject& object)
{
    iobject* found = nullptr;
    if (!object.query_interface("lut_renderer", &found) || !found)
        return nullptr;
    const auto* renderer = dynamic_cast<const lut_renderer*>(found);
    return renderer ? renderer->get_padded_lut() : nullptr;
}

} // namespace qv1

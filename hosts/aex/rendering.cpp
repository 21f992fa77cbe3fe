// Frame set-up, render and frame set-down: host values into the component,
// the frame's pixels through its per-pixel transform inside the host's
// iteration, and the frame events around it.

#include "aex_commands.h"
#include "aex_globals.h"
#include "aex_host_interface.h"
#include "aex_pixels.h"
#include "aex_sequence_data.h"
#include "table_pixels.h"

#include "tonvane/lut_renderer.h"

#include <new>

namespace qv1 {

namespace {

// The instance's component and its host object, which the frame commands need.
PF_Err find_component_with_host(AEGP_SuiteHandler& suites, PF_InData* in_data,
                                std::shared_ptr<icomponent_v1>& component, std::shared_ptr<ihost_v1>& host)
{
    if (PF_Err err = find_component(suites, in_data, component))
        return err;
    host = component->get_host();
    return host ? PF_Err_NONE : PF_Err_INTERNAL_STRUCT_DAMAGED;
}

// The instance's editor session is open; a host object of another kind has none.
bool in_editor_session(ihost_v1& host)
{
    auto* own = dynamic_cast<aex_host_interface*>(&host);
    return own && own->in_session();
}

void send_frame_event(ihost_v1& host, event_type type)
{
    event e;
    e.type = type;
    e.id = invalid_id;
    host.notify(e);
}

// Host pixel to float ARGB, through the component, and back. The colour is
// written in one 16-byte store: the transform reads it with one 16-byte load,
// which four separate float stores would stall. The host's iteration is no
// place for an exception: it becomes an error.
template <class Pixel, class Channel>
PF_Err process_host_pixel(void* refcon, A_long x, A_long y, const Pixel* in, Pixel* out) noexcept
{
    try {
#if defined(__SSE2__)
        const __m128 colour = load_lanes(in);
        argb_float source;
        argb_float result;
        _mm_storeu_ps(&source.alpha, colour);
        _mm_storeu_ps(&result.alpha, colour);
        static_cast<icomponent_v1*>(refcon)->process_pixel(x, y, source, result);
        store_lanes(_mm_loadu_ps(&result.alpha), out);
#else
        const float s = scale_in(in);
        argb_float source{in->alpha * s, in->red * s, in->green * s, in->blue * s};
        argb_float result = source;
        static_cast<icomponent_v1*>(refcon)->process_pixel(x, y, source, result);
        const float back = scale_out(out);
        out->alpha = static_cast<Channel>(rounded_low_bits(result.alpha * back));
        out->red = static_cast<Channel>(rounded_low_bits(result.red * back));
        out->green = static_cast<Channel>(rounded_low_bits(result.green * back));
        out->blue = static_cast<Channel>(rounded_low_bits(result.blue * back));
#endif
        return PF_Err_NONE;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

// The refcon and pixel functions the host's iteration gets: the component's
// table with the look-up inlined when it offers one, else the component
// itself through ProcessPixel8 and ProcessPixel16.
struct pixel_route {
    void* refcon;
    PF_IteratePixel8Func pixel8;
    PF_IteratePixel16Func pixel16;
};

pixel_route route_pixels(icomponent_v1& component)
{
    if (const argb_float* padded = find_padded_lut(component)) {
        const table_pixel_functions table = pick_table_pixel_functions();
        if (table.pixel8 && table.pixel16)
            return {const_cast<argb_float*>(padded), table.pixel8, table.pixel16};
    }
    return {&component, ProcessPixel8, ProcessPixel16};
}

// The frame's own parameter values into the component.
void take_host_values(icomponent_v1& component, PF_InData* in_data, PF_ParamDef* params[])
{
    const int count = component.get_parameter_count();
    for (int i = 0; i < count && i + 1 < in_data->num_params; ++i)
        SynchronizeComponentParameter(component, params[i + 1]);
}

} // namespace

PF_Err ProcessPixel8(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out)
{
    return process_host_pixel<PF_Pixel, A_u_char>(refcon, x, y, in, out);
}

PF_Err ProcessPixel16(void* refcon, A_long x, A_long y, PF_Pixel16* in, PF_Pixel16* out)
{
    return process_host_pixel<PF_Pixel16, A_u_short>(refcon, x, y, in, out);
}

PF_Err FrameSetup(PF_InData* in_data, PF_ParamDef* params[])
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    std::shared_ptr<icomponent_v1> component;
    if (PF_Err err = find_component(suites, in_data, component))
        return err;
    auto host = std::dynamic_pointer_cast<aex_host_interface>(component->get_host());
    if (!host)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    std::lock_guard lock(gRenderMutex);
    // The host's values would go over the session's unsaved edits.
    if (host->in_session())
        return PF_Err_NONE;
    take_host_values(*component, in_data, params);
    return PF_Err_NONE;
}

PF_Err Render(PF_InData* in_data, PF_ParamDef* params[], PF_LayerDef* output)
{
    std::lock_guard lock(gRenderMutex);
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    std::shared_ptr<icomponent_v1> component;
    std::shared_ptr<ihost_v1> host;
    if (PF_Err err = find_component_with_host(suites, in_data, component, host))
        return err;
    if (!params[0] || !in_data->utils)
        return PF_Err_BAD_CALLBACK_PARAM;
    // The table is built here, from this render's own values, not at frame
    // set-up: with threaded rendering the host may set up other frames of the
    // instance (other times, other keyframed values) between the two.
    // Outside an editor session (whose table it is meanwhile) event 5
    // rebuilds it, under the lock the whole render holds.
    if (!in_editor_session(*host)) {
        take_host_values(*component, in_data, params);
        send_frame_event(*host, event_render_setup);
    }
    A_long rows = output->extent_hint.bottom - output->extent_hint.top;
    const pixel_route route = route_pixels(*component);
    PF_Err err;
    if (output->world_flags & PF_WorldFlag_DEEP)
        err = in_data->utils->iterate16(in_data, 0, rows, &params[0]->u.ld, nullptr, route.refcon, route.pixel16,
                                        output);
    else
        err = in_data->utils->iterate(in_data, 0, rows, &params[0]->u.ld, nullptr, route.refcon, route.pixel8,
                                      output);
    // The session's editor is fed by its own previews, on the main thread.
    if (err == PF_Err_NONE && !in_editor_session(*host))
        send_frame_event(*host, event_render);
    return err;
}

PF_Err FrameSetdown(PF_InData* in_data)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    std::shared_ptr<icomponent_v1> component;
    std::shared_ptr<ihost_v1> host;
    if (PF_Err err = find_component_with_host(suites, in_data, component, host))
        return err;
    if (!in_editor_session(*host))
        send_frame_event(*host, event_render_setdown);
    return PF_Err_NONE;
}

} // namespace qv1

// Frame set-up, render and frame set-down: host values into the component,
// the frame's pixels through its per-pixel transform inside the host's
// iteration, and the frame events around it.

#include "aex_commands.h"
#include "aex_globals.h"
#include "aex_host_interface.h"
#include "aex_sequence_data.h"

namespace qv1 {

namespace {

constexpr float scale8_in = 1.0f / 255.0f;
constexpr float scale16_in = 1.0f / 32767.0f;

// Truncates toward zero and keeps the low bits, as the host's integer
// conversion does; a value no int32 holds (NaN, inf) becomes 0 instead of
// undefined behaviour.
inline std::uint32_t truncate_low_bits(float v)
{
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}

void send_frame_event(ihost_v1& host, event_type type)
{
    event e;
    e.type = type;
    e.id = invalid_id;
    host.notify(e);
}

} // namespace

PF_Err ProcessPixel8(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out)
{
    // The host's iteration is no place for an exception: it becomes an error.
    try {
        argb_float source{in->alpha * scale8_in, in->red * scale8_in, in->green * scale8_in, in->blue * scale8_in};
        argb_float result = source;
        static_cast<icomponent_v1*>(refcon)->process_pixel(x, y, source, result);
        out->alpha = static_cast<A_u_char>(truncate_low_bits(result.alpha * 255.0f));
        out->red = static_cast<A_u_char>(truncate_low_bits(result.red * 255.0f));
        out->green = static_cast<A_u_char>(truncate_low_bits(result.green * 255.0f));
        out->blue = static_cast<A_u_char>(truncate_low_bits(result.blue * 255.0f));
        return PF_Err_NONE;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

PF_Err ProcessPixel16(void* refcon, A_long x, A_long y, PF_Pixel16* in, PF_Pixel16* out)
{
    try {
        argb_float source{in->alpha * scale16_in, in->red * scale16_in, in->green * scale16_in,
                          in->blue * scale16_in};
        argb_float result = source;
        static_cast<icomponent_v1*>(refcon)->process_pixel(x, y, source, result);
        out->alpha = static_cast<A_u_short>(truncate_low_bits(result.alpha * 32767.0f));
        out->red = static_cast<A_u_short>(truncate_low_bits(result.red * 32767.0f));
        out->green = static_cast<A_u_short>(truncate_low_bits(result.green * 32767.0f));
        out->blue = static_cast<A_u_short>(truncate_low_bits(result.blue * 32767.0f));
        return PF_Err_NONE;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

PF_Err FrameSetup(PF_InData* in_data, PF_ParamDef* params[])
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    aex_instance instance;
    if (PF_Err err = find_instance(suites, in_data, instance))
        return err;
    instance.handle->unlock();
    auto host = std::dynamic_pointer_cast<aex_host_interface>(instance.component->get_host());
    if (!host)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    std::lock_guard lock(gRenderMutex);
    int count = instance.component->get_parameter_count();
    for (int i = 0; i < count && i + 1 < in_data->num_params; ++i)
        SynchronizeComponentParameter(*instance.component, params[i + 1]);
    send_frame_event(*host, event_render_setup);
    return PF_Err_NONE;
}

PF_Err Render(PF_InData* in_data, PF_ParamDef* params[], PF_LayerDef* output)
{
    std::lock_guard lock(gRenderMutex);
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    aex_instance instance;
    if (PF_Err err = find_instance(suites, in_data, instance))
        return err;
    instance.handle->unlock();
    std::shared_ptr<ihost_v1> host = instance.component->get_host();
    if (!host)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    if (!params[0] || !in_data->utils)
        return PF_Err_BAD_CALLBACK_PARAM;
    A_long rows = output->extent_hint.bottom - output->extent_hint.top;
    PF_Err err;
    if (output->world_flags & PF_WorldFlag_DEEP)
        err = in_data->utils->iterate16(in_data, 0, rows, &params[0]->u.ld, nullptr, instance.component.get(),
                                        ProcessPixel16, output);
    else
        err = in_data->utils->iterate(in_data, 0, rows, &params[0]->u.ld, nullptr, instance.component.get(),
                                      ProcessPixel8, output);
    if (err == PF_Err_NONE)
        send_frame_event(*host, event_render);
    return err;
}

PF_Err FrameSetdown(PF_InData* in_data)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    aex_instance instance;
    if (PF_Err err = find_instance(suites, in_data, instance))
        return err;
    instance.handle->unlock();
    std::shared_ptr<ihost_v1> host = instance.component->get_host();
    if (!host)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    send_frame_event(*host, event_render_setdown);
    return PF_Err_NONE;
}

} // namespace qv1

// Frame set-up, render and frame set-down: host values into the component,
// the frame's pixels through its per-pixel transform inside the host's
// iteration, and the frame events around it.

#include "aex_commands.h"
#include "aex_globals.h"
#include "aex_host_interface.h"
#include "aex_sequence_data.h"

#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>  // part of every x86-64 CPU: no flags needed
#endif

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

#if defined(__SSE2__)
// Host channels (alpha, red, green, blue: the transform's order) as four ints.
inline __m128i channels(const PF_Pixel* p)
{
    std::int32_t packed;
    std::memcpy(&packed, p, sizeof packed);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero);
}

inline __m128i channels(const PF_Pixel16* p)
{
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// The low bits of each int: out-of-range lanes come as 0x80000000 from the
// truncating conversion, whose low bits are 0, as truncate_low_bits answers.
inline void store_channels(__m128i v, PF_Pixel* p)
{
    const __m128i bytes = _mm_and_si128(v, _mm_set1_epi32(0xff));
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), _mm_setzero_si128());
    const std::int32_t out = _mm_cvtsi128_si32(packed);
    std::memcpy(p, &out, sizeof out);
}

inline void store_channels(__m128i v, PF_Pixel16* p)
{
    // Sign-extended low halves pack without saturating.
    const __m128i halves = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(halves, halves));
}
#endif

// Host pixel to float ARGB, through the component, and back. The colour is
// written in one 16-byte store: the transform reads it with one 16-byte load,
// which four separate float stores would stall. The host's iteration is no
// place for an exception: it becomes an error.
template <class Pixel, class Channel>
PF_Err process_host_pixel(void* refcon, A_long x, A_long y, const Pixel* in, Pixel* out, float scale_in,
                          float scale_out) noexcept
{
    try {
#if defined(__SSE2__)
        const __m128 colour = _mm_mul_ps(_mm_cvtepi32_ps(channels(in)), _mm_set1_ps(scale_in));
        argb_float source;
        argb_float result;
        _mm_storeu_ps(&source.alpha, colour);
        _mm_storeu_ps(&result.alpha, colour);
        static_cast<icomponent_v1*>(refcon)->process_pixel(x, y, source, result);
        const __m128 scaled = _mm_mul_ps(_mm_loadu_ps(&result.alpha), _mm_set1_ps(scale_out));
        store_channels(_mm_cvttps_epi32(scaled), out);
#else
        argb_float source{in->alpha * scale_in, in->red * scale_in, in->green * scale_in, in->blue * scale_in};
        argb_float result = source;
        static_cast<icomponent_v1*>(refcon)->process_pixel(x, y, source, result);
        out->alpha = static_cast<Channel>(truncate_low_bits(result.alpha * scale_out));
        out->red = static_cast<Channel>(truncate_low_bits(result.red * scale_out));
        out->green = static_cast<Channel>(truncate_low_bits(result.green * scale_out));
        out->blue = static_cast<Channel>(truncate_low_bits(result.blue * scale_out));
#endif
        return PF_Err_NONE;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

} // namespace

PF_Err ProcessPixel8(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out)
{
    return process_host_pixel<PF_Pixel, A_u_char>(refcon, x, y, in, out, scale8_in, 255.0f);
}

PF_Err ProcessPixel16(void* refcon, A_long x, A_long y, PF_Pixel16* in, PF_Pixel16* out)
{
    return process_host_pixel<PF_Pixel16, A_u_short>(refcon, x, y, in, out, scale16_in, 32767.0f);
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
    // The host's values would go over the session's unsaved edits, and the
    // set-up would analyse a frame that is not the preview.
    if (host->in_session())
        return PF_Err_NONE;
    int count = component->get_parameter_count();
    for (int i = 0; i < count && i + 1 < in_data->num_params; ++i)
        SynchronizeComponentParameter(*component, params[i + 1]);
    send_frame_event(*host, event_render_setup);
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
    A_long rows = output->extent_hint.bottom - output->extent_hint.top;
    PF_Err err;
    if (output->world_flags & PF_WorldFlag_DEEP)
        err = in_data->utils->iterate16(in_data, 0, rows, &params[0]->u.ld, nullptr, component.get(),
                                        ProcessPixel16, output);
    else
        err = in_data->utils->iterate(in_data, 0, rows, &params[0]->u.ld, nullptr, component.get(),
                                      ProcessPixel8, output);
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

/*
 * Shared helpers for the After Effects plug-in tests. plugin_test loads the built bundle and takes
 * the simulated host through global and parameter setup; its TearDown restores any withheld suites
 * before setting the host down. reference_effect runs the engine in-process under a generic host,
 * gives it an analysis built from a synthetic ramp, and renders frames pixel by pixel with the
 * same channel scaling the plug-in uses, so that its output can be compared with the plug-in's.
 * The remaining functions copy component values into an instance's parameter definitions, make
 * seeded test frames, and read or build flattened sequence data: a 32-bit magic, a 32-bit state
 * size, a 64-bit token, then the state from byte 16.
 */
#include "aex_test_support.h"
#include "host_channels.h"

#include "shared/cparameter_boolean_v1.h"
#include "shared/cparameter_continuous_v1.h"

#include <cstring>

using namespace aexsim;

namespace aextest {

std::string bundle_path()
{
    return TONVANE_AEX_BUNDLE;
}

void plugin_test::start(application app)
{
    std::string error;
    module = plugin_module::load(bundle_path(), error);
    ASSERT_TRUE(module) << error;
    host = std::make_unique<sim_host>(module->entry(), app);
    ASSERT_EQ(host->global_setup().err, PF_Err_NONE);
    ASSERT_EQ(host->params_setup().err, PF_Err_NONE);
}

void plugin_test::TearDown()
{
    if (host) {
        host->restore_suites();
        host->global_setdown();
    }
}

reference_effect::reference_effect()
{
    component = std::make_shared<qv1::tonvane>();
    host = std::make_shared<qv1::chost_v1>(component);
    component->initialize(host);
}

// The ramp's green and blue slopes depend on the seed; seed 3, for instance, gives 0.55 and 0.49.
// The computed histogram_input is copied into the state blob at the analysis offset: 8 bytes, then
// 48 per parameter, then 7 more, which is 447 for nine parameters. The blob is then loaded back,
// so the analysis arrives through set_state as a stored one would. This offset depends on that
// state layout.
void reference_effect::analyse(int seed, float gamma, float saturation)
{
    std::vector<qv1::argb_float> colors;
    // A warm cast whose strength depends on the seed.
    float green = 0.4f + 0.05f * static_cast<float>(seed % 7);
    float blue = 0.25f + 0.08f * static_cast<float>(seed % 5);
    for (int i = 0; i < 4096; ++i) {
        float t = static_cast<float>(i) / 4095.0f;
        colors.push_back({1.0f, 0.1f + 0.85f * t, 0.05f + green * t * t, 0.02f + blue * t});
    }
    qv1::histogram_input h{};
    component->calculateHistogramInput(h, colors, 0.0f, 0.0f);
    std::dynamic_pointer_cast<qv1::cparameter_continuous_v1>(component->get_parameter(std::string("Gamma")))
        ->set_value(gamma, true);
    std::dynamic_pointer_cast<qv1::cparameter_continuous_v1>(component->get_parameter(std::string("Saturation")))
        ->set_value(saturation, true);
    std::dynamic_pointer_cast<qv1::cparameter_boolean_v1>(component->get_parameter(std::string("Histogram Ready")))
        ->set_value(true, true);
    std::vector<std::uint8_t> blob = component->get_state();
    std::size_t analysis_at = 8 + 48 * component->get_parameter_count() + 1 + 4 + 2;
    std::memcpy(blob.data() + analysis_at, &h, sizeof h);
    ASSERT_TRUE(component->set_state(blob, true));
    ASSERT_TRUE(component->get_input_histogram().valid);
}

void reference_effect::frame_setup()
{
    qv1::event e;
    e.type = qv1::event_render_setup;
    host->notify(e);
}

// Scales host samples to float with the factors in host_channels. The output pixel starts as a
// copy of the input before process_pixel runs, and it is converted back with the matching helper
// for the frame's depth.
void reference_effect::render(const frame& in, frame& out)
{
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            qv1::argb_float a, b;
            if (in.bits == 8) {
                auto p = static_cast<const PF_Pixel8*>(in.row(y))[x];
                const float s = host_channels::in8;
                a = {p.alpha * s, p.red * s, p.green * s, p.blue * s};
            } else {
                auto p = static_cast<const PF_Pixel16*>(in.row(y))[x];
                const float s = host_channels::in16;
                a = {p.alpha * s, p.red * s, p.green * s, p.blue * s};
            }
            b = a;
            component->process_pixel(x, y, a, b);
            if (in.bits == 8)
                out.px8(x, y) = host_channels::back8(b.alpha, b.red, b.green, b.blue);
            else
                out.px16(x, y) = host_channels::back16(b.alpha, b.red, b.green, b.blue);
        }
}

// Component parameter i goes to the instance's parameter i + 1. Popups are stored 1-based relative
// to their minimum, so a popup with minimum 0 and value 2 is stored as 3. Parameters of any other
// type are left as they are.
void store_host_values(qv1::icomponent_v1& component, instance& inst)
{
    for (int i = 0; i < component.get_parameter_count(); ++i) {
        qv1::param_value p = component.get_parameter(i)->get_param_value();
        PF_ParamDef& def = inst.params.at(static_cast<std::size_t>(i) + 1);
        switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER:
            def.u.fs_d.value = p.value.f;
            break;
        case PF_Param_CHECKBOX:
            def.u.bd.value = p.value.b;
            break;
        case PF_Param_SLIDER:
            def.u.sd.value = p.value.i;
            break;
        case PF_Param_POPUP:
            def.u.pd.value = p.value.i - p.min.i + 1;
            break;
        default:
            break;
        }
    }
}

// A multiplicative hash of position and seed. 8-bit pixels take bytes 1 to 3 of the hash, and
// 16-bit samples are reduced modulo 32769 to stay within 0..32768, the range whose top value is
// the opaque alpha used here.
frame test_frame(int width, int height, int bits, int seed)
{
    frame f = frame::make(width, height, bits, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned v = static_cast<unsigned>((x * 73 + y * 151 + seed * 29) * 2654435761u);
            if (bits == 8)
                f.px8(x, y) = PF_Pixel8{255, static_cast<A_u_char>(v >> 8), static_cast<A_u_char>(v >> 16),
                                        static_cast<A_u_char>(v >> 24)};
            else
                f.px16(x, y) = PF_Pixel16{32768, static_cast<A_u_short>((v >> 8) % 32769),
                                          static_cast<A_u_short>((v >> 12) % 32769),
                                          static_cast<A_u_short>((v >> 17) % 32769)};
        }
    return f;
}

namespace {
// Data too short to hold the field gives a zero-initialised value instead of a read past the end,
// so the readers below return 0 for truncated input.
template <class T>
T field(const std::vector<std::uint8_t>& flat, std::size_t at)
{
    T v{};
    if (flat.size() >= at + sizeof v)
        std::memcpy(&v, flat.data() + at, sizeof v);
    return v;
}
} // namespace

std::uint32_t magic_of(const std::vector<std::uint8_t>& flat)
{
    return field<std::uint32_t>(flat, 0);
}

std::int32_t state_size_of(const std::vector<std::uint8_t>& flat)
{
    return field<std::int32_t>(flat, 4);
}

std::uint64_t token_of(const std::vector<std::uint8_t>& flat)
{
    return field<std::uint64_t>(flat, 8);
}

// Takes everything after the 16-byte header without consulting the size field, so a size that
// disagrees with the tail is left for the caller to check; data of 16 bytes or fewer gives an
// empty state.
std::vector<std::uint8_t> state_of(const std::vector<std::uint8_t>& flat)
{
    return flat.size() > 16 ? std::vector<std::uint8_t>(flat.begin() + 16, flat.end()) : std::vector<std::uint8_t>{};
}

// The size field is always written from the state's own length. The copy is skipped for an empty
// state, which yields a bare 16-byte header.
std::vector<std::uint8_t> make_flat(std::uint32_t magic, std::uint64_t token, const std::vector<std::uint8_t>& state)
{
    std::vector<std::uint8_t> flat(16 + state.size());
    auto size = static_cast<std::int32_t>(state.size());
    std::memcpy(flat.data(), &magic, 4);
    std::memcpy(flat.data() + 4, &size, 4);
    std::memcpy(flat.data() + 8, &token, 8);
    if (!state.empty())
        std::memcpy(flat.data() + 16, state.data(), state.size());
    return flat;
}

// Returns the 1-based position of a named parameter in the host's list, matching the i + 1 in
// store_host_values; a name not in the list gives −1.
int host_index(const std::string& name)
{
    static const char* names[] = {"Hi-Color", "Lo-Color", "Black Point", "White Point", "Gamma",
                                  "Filmic", "Saturation", "Global Bypass", "Histogram Ready"};
    for (int i = 0; i < 9; ++i)
        if (name == names[i])
            return i + 1;
    return -1;
}

} // namespace aextest

/*
 * Connects an effect component to After Effects or Premiere Pro. It reports the application's
 * identity and language, maps colours between the working and view colour spaces through the probe
 * grid, converts pictures to a view's colour space through a temporary world, and tracks which
 * parameters changed or are enabled. scoped_globals is the per-call context: its constructor
 * acquires suites, an effect reference, the active view with its converted probes, and the input
 * and output frames, then links itself to the host object through set_globals. release gives all
 * of this back and clears the link. The host object's colour methods read through that pointer, so
 * they return false while no such context is linked.
 */
#include "aex_host_interface.h"

#include "aex_commands.h"
#include "aex_globals.h"
#include "platform/dispatch.h"
#include "platform/system.h"
#include "shared/image.h"
#include "shared/iparameter_v1.h"

#include <algorithm>
#include <cstring>

namespace qv1 {

std::int32_t aex_host_interface::host_type = -1;
// Defaults that stay in place when the application's version or name cannot be read.
version_info aex_host_interface::host_version = {1, 0, 0, 0};
std::string aex_host_interface::host_name = "Host";

namespace {
// Shared by all host objects, so only the first one constructed reads the identity.
std::once_flag host_identity_read;
}

aex_host_interface::aex_host_interface(std::weak_ptr<icomponent_v1> component) : chost_v1(std::move(component))
{
    // The application does not change while the plug-in is loaded: its name
    // and version are read once, so set-ups on several threads never write
    // them while another host object reads them.
    std::call_once(host_identity_read, [] {
        std::uint32_t v = 0;
        // The packed form keeps the major version's tens and units in the top two nibbles, and
        // minor and bug-fix in the next two: a top byte of 0x23 followed by nibbles 1 and 0 gives
        // 23.1.0.
        if (host_application_version(v))
            host_version = {static_cast<std::int32_t>((v >> 28) * 10 + ((v >> 24) & 0xf)),
                            static_cast<std::int32_t>((v >> 20) & 0xf), static_cast<std::int32_t>((v >> 16) & 0xf), 0};
        std::string name;
        if (host_application_name(name))
            host_name = name;
    });
}

std::int32_t aex_host_interface::get_type() const
{
    return host_type;
}

std::string aex_host_interface::get_vendor() const
{
    return "Adobe";
}

std::string aex_host_interface::get_name() const
{
    return host_name;
}

version_info aex_host_interface::get_version() const
{
    return host_version;
}

language_id aex_host_interface::get_language() const
{
    // Checked in order: a code containing "en" is English, else one containing "de" is German,
    // else English.
    std::string code = platform::locale_language_code();
    if (code.find("en") != std::string::npos)
        return language_english;
    if (code.find("de") != std::string::npos)
        return language_german;
    return language_english;
}

bool aex_host_interface::get_host_window(void** window)
{
    // Null until record_host_window records a window; false then, and false for a null
    // out-pointer.
    void* recorded = gHostWindow.load();
    if (!window || !recorded)
        return false;
    *window = recorded;
    return true;
}

bool aex_host_interface::has_working_color_profile() const
{
    return globals && globals->getHasProfile();
}

bool aex_host_interface::convert_to_working_color_profile(param_argb& color)
{
    // The probes converted to the view's colour space, set by find_view_and_convert_probes;
    // without them no conversion is possible.
    const PF_PixelFloat* probes = globals ? globals->getMonitorRGBPtr32() : nullptr;
    if (!probes)
        return false;
    // Finds the view-space probe nearest in squared RGB distance and returns the working-space
    // level it was made from, so the result is quantised to steps of 15/255.
    int best = 0;
    float best_distance = 0.0f;
    for (int n = 0; n < probe_count; ++n) {
        float dr = probes[n].red - color.red;
        float dg = probes[n].green - color.green;
        float db = probes[n].blue - color.blue;
        float d = dr * dr + dg * dg + db * db;
        // Only a strictly nearer probe wins, so the first of equals stays.
        if (n == 0 || d < best_distance) {
            best = n;
            best_distance = d;
        }
    }
    // Index to levels: best / 324 is red, (best / 18) % 18 is green, best % 18 is blue; for
    // example 5831 gives 17, 17, 17, each 255/255 = 1.0.
    color.red = probe_level_value(best / (probe_levels * probe_levels));
    color.green = probe_level_value(best / probe_levels % probe_levels);
    color.blue = probe_level_value(best % probe_levels);
    return true;
}

namespace {

// Float pictures (the editor's preview) use a float world of the same ARGB
// layout; 16-bit codes a 16-bit world; everything else an 8-bit world.
AEGP_WorldType world_type_for(std::int32_t format)
{
    switch (format) {
    case image_format_argb_float:
    case image_format_rgba_float:
        return AEGP_WorldType_32;
    case image_format_argb16:
    case image_format_argb16_deep:
    case image_format_rgba16:
        return AEGP_WorldType_16;
    default:
        return AEGP_WorldType_8;
    }
}

std::size_t world_pixel_bytes(AEGP_WorldType type)
{
    return type == AEGP_WorldType_32 ? 16 : type == AEGP_WorldType_16 ? 8 : 4;
}

// Copies min(row sizes) bytes per row between the picture and the world, in
// parallel over rows; the picture's rows honour its bottom-up flag.
void copy_rows(image& picture, std::uint8_t* world_base, std::size_t world_row_bytes, bool into_world)
{
    // Never copies past either row or the picture's pixels: a 1600-pixel float picture in a world
    // with wider rows copies 25,600 bytes per row.
    std::size_t n = std::min({world_row_bytes, picture.row_bytes,
                              picture.width * image_bytes_per_pixel(picture.format)});
    // If the picture's pixel width gives 0, the smaller of the two strides is copied instead.
    if (n == 0)
        n = std::min(world_row_bytes, picture.row_bytes);
    // One task per row, since the rows are independent; the picture's rows follow its bottom-up
    // flag, while the world's rows are taken in order from base.
    dispatch_apply(picture.height, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](std::size_t i) {
        std::uint8_t* world_row = world_base + i * world_row_bytes;
        std::uint8_t* picture_row = picture.row(i);
        if (into_world)
            std::memcpy(world_row, picture_row, n);
        else
            std::memcpy(picture_row, world_row, n);
    });
}

} // namespace

bool aex_host_interface::convert_to_monitor_color_profile(image& picture)
{
    // Nothing can be done without a call context or without pixels; both cases return false.
    if (!globals || !picture.data || picture.width == 0 || picture.height == 0)
        return false;
    AEGP_SuiteHandler& suites = globals->getSuiteHandler();
    const AEGP_WorldSuite3* worlds = suites.WorldSuite3();
    const PF_ColorSettingsSuite3* colors = suites.ColorSettingsSuite3();
    AEGP_WorldType type = world_type_for(picture.format);
    AEGP_WorldH world = nullptr;
    // A temporary world of the picture's size and matching type, disposed before returning.
    if (worlds->AEGP_New(0, type, static_cast<A_long>(picture.width), static_cast<A_long>(picture.height), &world) ||
        !world)
        return false;
    A_u_long row_bytes = 0;
    void* base = nullptr;
    A_Err err = worlds->AEGP_GetRowBytes(world, &row_bytes);
    if (!err) {
        if (type == AEGP_WorldType_32)
            err = worlds->AEGP_GetBaseAddr32(world, reinterpret_cast<PF_PixelFloat**>(&base));
        else if (type == AEGP_WorldType_16)
            err = worlds->AEGP_GetBaseAddr16(world, reinterpret_cast<PF_Pixel16**>(&base));
        else
            err = worlds->AEGP_GetBaseAddr8(world, reinterpret_cast<PF_Pixel8**>(&base));
    }
    bool converted = false;
    // The world's rows must hold a full picture row; otherwise nothing is copied and false is
    // returned.
    if (!err && base && row_bytes >= picture.width * world_pixel_bytes(type)) {
        copy_rows(picture, static_cast<std::uint8_t*>(base), row_bytes, true);
        // Transforms the world in place, with source and destination the same, for the most
        // recently used view; the picture is copied back whatever the result, and only a zero
        // error counts as converted.
        converted = colors->XformWorkingToViewColorSpace(globals->getMRUView(), world, world) == 0;
        copy_rows(picture, static_cast<std::uint8_t*>(base), row_bytes, false);
    }
    worlds->AEGP_Dispose(world);
    return converted;
}

void aex_host_interface::notify(event e)
{
    if (auto owner = component.lock()) {
        switch (e.type) {
        // Snapshots every parameter's enabled flag, one slot per index; an index without a
        // parameter stays false.
        case event_initialize: {
            int count = owner->get_parameter_count();
            enabled.resize(static_cast<std::size_t>(std::max(count, 0)), false);
            for (int i = 0; i < count; ++i)
                if (auto p = owner->get_parameter(i))
                    enabled[static_cast<std::size_t>(i)] = p->get_enabled();
            break;
        }
        case event_parameter_enabled_changed:
        case event_parameter_changed: {
            int count = owner->get_parameter_count();
            // Finds the parameter by uid. A change queues its index, under dirty_lock, for
            // pop_dirty_param. An enabled change refreshes that index's flag only if the index is
            // within the snapshot.
            for (int i = 0; i < count; ++i) {
                auto p = owner->get_parameter(i);
                if (!p || p->get_uid() != e.id)
                    continue;
                if (e.type == event_parameter_changed) {
                    std::lock_guard lock(dirty_lock);
                    dirty_params.insert(i);
                } else if (static_cast<std::size_t>(i) < enabled.size()) {
                    enabled[static_cast<std::size_t>(i)] = p->get_enabled();
                }
                break;
            }
            break;
        }
        default:
            break;
        }
    }
    // Every event, handled here or not, is passed on to the base host.
    chost_v1::notify(std::move(e));
}

std::int32_t aex_host_interface::pop_dirty_param()
{
    std::lock_guard lock(dirty_lock);
    // Returns -1 when no change is queued; otherwise removes and returns the set's first index.
    if (dirty_params.empty())
        return -1;
    std::int32_t first = *dirty_params.begin();
    dirty_params.erase(dirty_params.begin());
    return first;
}

void aex_host_interface::set_globals(scoped_globals* g)
{
    globals = g;
}

bool aex_host_interface::is_enabled(int index) const
{
    // False for any index outside the snapshot taken at initialisation.
    return index >= 0 && static_cast<std::size_t>(index) < enabled.size() && enabled[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------- scoped_globals

scoped_globals::scoped_globals(PF_InData* in, aex_host_interface* h)
    : in_data(in), suites(in ? in->pica_basicP : nullptr), host(h)
{
    // Any throw inside, such as a missing suite, releases what was already taken and rethrows; the
    // host is linked only after everything succeeds.
    try {
        // The suites that give back what this context takes come first, so
        // that a missing one cannot strand a reference, a frame or a world.
        suites.EffectSuite1();
        // Premiere Pro gets no render or world suites; its frames come through checkout_param and
        // new_world instead.
        if (in_data->appl_id != PF_APPL_ID_PREMIERE) {
            suites.RenderSuite5();
            suites.WorldSuite3();
        }
        // The reference counts as taken only with a zero error and a non-null reference; only then
        // are the view and probes looked up.
        has_effect_ref = suites.PFInterfaceSuite1()->AEGP_GetNewEffectForEffect(0, in_data->effect_ref, &effect_ref) == 0 &&
                         effect_ref;
        if (has_effect_ref)
            find_view_and_convert_probes();
        take_frames();
    } catch (...) {
        release();
        throw;
    }
    if (host)
        host->set_globals(this);
}

scoped_globals::~scoped_globals()
{
    release();
}

void scoped_globals::find_view_and_convert_probes()
{
    AEGP_ItemH item = nullptr;
    // Each failure returns early, leaving the view, has_profile and monitor_rgb as they were.
    if (suites.ItemSuite13()->AEGP_GetActiveItem(&item) || !item)
        return;
    AEGP_ItemViewP mru = nullptr;
    if (suites.ItemSuite13()->AEGP_GetItemMRUView(item, &mru) || !mru)
        return;
    view = mru;
    // The probe worlds are needed for the conversion; without them only the view is recorded.
    if (!gProbeWorld || !gMonitorProbeWorld)
        return;
    const PF_ColorSettingsSuite3* colors = suites.ColorSettingsSuite3();
    // Converts the working-space grid into gMonitorProbeWorld for this view on every context, so
    // monitor_rgb holds the probes for the view just found.
    if (colors->XformWorkingToViewColorSpace(view, gProbeWorld, gMonitorProbeWorld))
        return;
    A_Boolean has = false;
    if (colors->DoesViewHaveColorSpaceXform(view, &has))
        return;
    has_profile = has;
    PF_PixelFloat* pixels = nullptr;
    if (suites.WorldSuite3()->AEGP_GetBaseAddr32(gMonitorProbeWorld, &pixels) == 0)
        monitor_rgb = pixels;
}

void scoped_globals::take_frames()
{
    // Premiere Pro checks out parameter 0 at the current time and makes an output world with the
    // input's size and flags. A failed checkout leaves input_checked_out false, so release checks
    // nothing in.
    if (in_data->appl_id == PF_APPL_ID_PREMIERE) {
        if (in_data->inter.checkout_param(in_data->effect_ref, 0, in_data->current_time, in_data->time_step,
                                          in_data->time_scale, &input_param))
            return;
        input_checked_out = true;
        input_layer = input_param.u.ld;
        input_format = (input_layer.world_flags & PF_WorldFlag_DEEP) ? image_format_argb16_deep : image_format_argb8;
        in_data->utils->new_world(in_data->effect_ref, input_layer.width, input_layer.height,
                                  input_layer.world_flags, &output_layer);
        return;
    }
    if (!has_effect_ref)
        return;
    // After Effects renders the layer upstream of this effect and checks out its frame; each
    // failure returns and leaves whatever was taken for release.
    AEGP_LayerRenderOptionsH options = nullptr;
    if (suites.LayerRenderOptionsSuite2()->AEGP_NewFromUpstreamOfEffect(0, effect_ref, &options) || !options)
        return;
    A_Err err = suites.RenderSuite8()->AEGP_RenderAndCheckoutLayerFrame(options, nullptr, nullptr, &receipt);
    // The options are only needed for the checkout.
    suites.LayerRenderOptionsSuite2()->AEGP_Dispose(options);
    // A failed render leaves receipt null, so release checks in nothing.
    if (err || !receipt) {
        receipt = nullptr;
        return;
    }
    AEGP_WorldH input_world = nullptr;
    const AEGP_WorldSuite3* worlds = suites.WorldSuite3();
    if (suites.RenderSuite8()->AEGP_GetReceiptWorld(receipt, &input_world) || !input_world)
        return;
    if (worlds->AEGP_FillOutPFEffectWorld(input_world, &input_layer))
        return;
    AEGP_WorldType type = AEGP_WorldType_NONE;
    if (worlds->AEGP_GetType(input_world, &type))
        return;
    // A float project renders the upstream frame as float pixels, whatever the effect declared.
    input_format = type == AEGP_WorldType_32   ? image_format_argb_float
                   : type == AEGP_WorldType_16 ? image_format_argb16_deep
                                               : image_format_argb8;
    // The output world matches the input's type and size; it is null on failure, so release skips
    // it.
    if (worlds->AEGP_New(0, type, input_layer.width, input_layer.height, &output_world) || !output_world) {
        output_world = nullptr;
        return;
    }
    worlds->AEGP_FillOutPFEffectWorld(output_world, &output_layer);
}

void scoped_globals::release() noexcept
{
    // Unlinked first, so the host object stops reading these globals before anything they point to
    // is given back.
    if (host)
        host->set_globals(nullptr);
    // A suite missing now cannot undo what was made; what it would release is left.
    try {
        if (has_effect_ref && effect_ref)
            suites.EffectSuite1()->AEGP_DisposeEffect(effect_ref);
    } catch (...) {
    }
    // Handles are cleared after each step, so a second call finds nothing of theirs left to
    // dispose.
    has_effect_ref = false;
    effect_ref = nullptr;
    try {
        if (in_data && in_data->appl_id == PF_APPL_ID_PREMIERE) {
            if (output_layer.data)
                in_data->utils->dispose_world(in_data->effect_ref, &output_layer);
            if (input_checked_out && input_layer.data)
                in_data->inter.checkin_param(in_data->effect_ref, &input_param);
        } else {
            if (output_world)
                suites.WorldSuite3()->AEGP_Dispose(output_world);
            if (receipt)
                suites.RenderSuite5()->AEGP_CheckinFrame(receipt);
        }
    } catch (...) {
    }
    output_world = nullptr;
    receipt = nullptr;
    input_checked_out = false;
    output_layer = PF_LayerDef{};
    suites.release_all();
}

} // namespace qv1

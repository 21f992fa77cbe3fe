// About, global set-up and global set-down.

#include "aex_commands.h"
#include "aex_globals.h"
#include "aex_host_interface.h"
#include "suite_handler.h"

#include <cstring>
#include <string>

namespace qv1 {

namespace {

// Terminates a short-lived component however its command ends.
struct terminate_at_exit {
    // The component to terminate; an empty pointer is skipped.
    std::shared_ptr<icomponent_v1> component;
    ~terminate_at_exit()
    {
        if (component)
            component->terminate();
    }
};

// The message field holds 255 bytes and its zero; a longer text is cut at a
// character boundary rather than overflowing the host's buffer.
std::string fit_message(std::string text)
{
    // With the 255-byte limit, a 300-byte text keeps bytes 0 to 254, unless byte 255 is a UTF-8
    // continuation byte (10xxxxxx). In that case n steps back to the lead byte of that character,
    // so the whole character is dropped.
    if (text.size() <= PF_MAX_EFFECT_MSG_LEN)
        return text;
    std::size_t n = PF_MAX_EFFECT_MSG_LEN;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80)
        --n;
    text.resize(n);
    return text;
}

// Writes the probe grid into the 32-bit probe world: one opaque pixel at probe_index for each
// combination of red, green and blue levels. It does nothing if the world's pixels cannot be had.
void write_probe_grid(const AEGP_WorldSuite3* worlds)
{
    PF_PixelFloat* pixels = nullptr;
    A_u_long row_bytes = 0;
    if (worlds->AEGP_GetBaseAddr32(gProbeWorld, &pixels) || !pixels)
        return;
    // Clears the whole row when its byte count is known and holds every probe, otherwise only the
    // probes' span, so that bytes the grid does not write start at zero.
    if (worlds->AEGP_GetRowBytes(gProbeWorld, &row_bytes) == 0 && row_bytes >= probe_count * sizeof(PF_PixelFloat))
        std::memset(pixels, 0, row_bytes);
    else
        std::memset(pixels, 0, probe_count * sizeof(PF_PixelFloat));
    for (int r = 0; r < probe_levels; ++r)
        for (int g = 0; g < probe_levels; ++g)
            for (int b = 0; b < probe_levels; ++b)
                pixels[probe_index(r, g, b)] =
                    PF_PixelFloat{1.0f, probe_level_value(r), probe_level_value(g), probe_level_value(b)};
}

// Disposes whichever probe worlds exist and then nulls both globals, so a later disposal or set-up
// does not dispose them again.
void dispose_probe_worlds(const AEGP_WorldSuite3* worlds)
{
    if (gProbeWorld)
        worlds->AEGP_Dispose(gProbeWorld);
    if (gMonitorProbeWorld)
        worlds->AEGP_Dispose(gMonitorProbeWorld);
    gProbeWorld = gMonitorProbeWorld = nullptr;
}

} // namespace

// Returns a new component joined to a new host adapter built around it. Callers in this file and
// in the parameter code terminate it when their command ends.
std::shared_ptr<icomponent_v1> make_initialized_component()
{
    std::shared_ptr<icomponent_v1> component = make_effect_component();
    auto host = std::make_shared<aex_host_interface>(component);
    component->initialize(host);
    return component;
}

PF_Err About(PF_InData* in_data, PF_OutData* out_data)
{
    // This component lives only to build the message. It is terminated when About returns or
    // throws.
    terminate_at_exit component{make_initialized_component()};
    version_info v = component.component->get_version();
    std::shared_ptr<ihost_v1> host = component.component->get_host();
    // Falls back to the adapter's static name and version when the component reports no host.
    version_info hv = host ? host->get_version() : aex_host_interface::host_version;
    std::string text = component.component->get_name() + " v" + std::to_string(v.major) + "." +
                       std::to_string(v.minor) + "." + std::to_string(v.patch) + "." + std::to_string(v.build) +
                       "\n(c) " + component.component->get_vendor() + "\n\nHost name: " +
                       (host ? host->get_name() : aex_host_interface::host_name) + "\nHost version: v" +
                       std::to_string(hv.major) + "." + std::to_string(hv.minor) + "." + std::to_string(hv.patch) +
                       "." + std::to_string(hv.build);
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    // The text is cut to fit the message buffer before the host's sprintf copies it in.
    suites.ANSICallbacksSuite1()->sprintf(out_data->return_msg, "%s", fit_message(text).c_str());
    return PF_Err_NONE;
}

PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data)
{
    // A temporary component, never initialized, supplies only the version. Its build number goes
    // in the build field, with 0 as the stage.
    version_info v = make_effect_component()->get_version();
    out_data->my_version = PF_Version(static_cast<A_u_long>(v.major), static_cast<A_u_long>(v.minor),
                                      static_cast<A_u_long>(v.patch), 0, static_cast<A_u_long>(v.build));
    out_data->out_flags = PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING | PF_OutFlag_I_DO_DIALOG |
                          PF_OutFlag_PIX_INDEPENDENT | PF_OutFlag_CUSTOM_UI | PF_OutFlag_DEEP_COLOR_AWARE |
                          PF_OutFlag_SEND_UPDATE_PARAMS_UI;
    out_data->out_flags2 = PF_OutFlag2_DOESNT_NEED_EMPTY_PIXELS | PF_OutFlag2_DO_NOT_CLONE_SEQUENCE_DATA_FOR_RENDER |
                           PF_OutFlag2_SUPPORTS_THREADED_RENDERING |
                           PF_OutFlag2_MUTABLE_RENDER_SEQUENCE_DATA_SLOWER;

    // Only After Effects gets probe worlds, each probe_count pixels wide and one row high. A
    // failed allocation leaves its global null, which disposal and the grid write both check.
    if (in_data->appl_id == PF_APPL_ID_AFTER_EFFECTS) {
        aex_host_interface::host_type = 1;
        AEGP_SuiteHandler suites(in_data->pica_basicP);
        const AEGP_WorldSuite3* worlds = suites.WorldSuite3();
        // A second set-up in one process must not leak the first one's worlds.
        dispose_probe_worlds(worlds);
        if (worlds->AEGP_New(0, AEGP_WorldType_32, probe_count, 1, &gProbeWorld))
            gProbeWorld = nullptr;
        if (worlds->AEGP_New(0, AEGP_WorldType_32, probe_count, 1, &gMonitorProbeWorld))
            gMonitorProbeWorld = nullptr;
        if (gProbeWorld)
            write_probe_grid(worlds);
    } else if (in_data->appl_id == PF_APPL_ID_PREMIERE) {
        aex_host_interface::host_type = 2;
    }
    return PF_Err_NONE;
}

PF_Err GlobalSetdown(PF_InData* in_data)
{
    // Every component is terminated even when the world suite is missing; the
    // missing suite is still reported.
    int missing_suite = 0;
    // The world suite is acquired only when a world exists. If acquiring it throws, the worlds are
    // forgotten without being disposed, and the error number is kept for after the components are
    // terminated.
    if (gProbeWorld || gMonitorProbeWorld) {
        try {
            AEGP_SuiteHandler suites(in_data->pica_basicP);
            dispose_probe_worlds(suites.WorldSuite3());
        } catch (int err) {
            missing_suite = err;
            gProbeWorld = gMonitorProbeWorld = nullptr;
        }
    }
    std::uint64_t token = 0;
    std::shared_ptr<icomponent_v1> component;
    // Empties the shared component registry one entry at a time, terminating each non-null
    // component. The token is filled by take_first but not used here.
    while (gComponents.take_first(token, component)) {
        if (component)
            component->terminate();
        component.reset();
    }
    // Thrown as an int, so the entry point returns it as the command's error.
    if (missing_suite)
        throw missing_suite;
    return PF_Err_NONE;
}

} // namespace qv1

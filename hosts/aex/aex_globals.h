#pragma once
// Process-wide state of the adapter, shared by its command handlers.

#include "component_registry.h"
#include "pf_suites.h"

#include <atomic>
#include <mutex>

namespace qv1 {

// One effect component per live instance, keyed by the instance token.
extern component_registry gComponents;
// Serialises state restore, frame set-up's synchronisation and the whole of render.
extern std::mutex gRenderMutex;
// The colour-probe grid in the working colour space, and the same converted to
// a view's colour space; After Effects only, null until made.
extern AEGP_WorldH gProbeWorld;
extern AEGP_WorldH gMonitorProbeWorld;
// Parent window for the editor, recorded once.
extern std::atomic<void*> gHostWindow;

// The probe grid: 18 levels per channel (0, 15, ..., 255), one row.
inline constexpr int probe_levels = 18;
inline constexpr int probe_count = probe_levels * probe_levels * probe_levels;
inline constexpr int probe_index(int r, int g, int b)
{
    return probe_levels * probe_levels * r + probe_levels * g + b;
}
inline float probe_level_value(int level)
{
    return static_cast<float>(15 * level) / 255.0f;
}

} // namespace qv1

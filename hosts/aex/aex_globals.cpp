/*
 * Defines the adapter's process-wide state; the world handles and the host window start null.
 */
#include "aex_globals.h"

namespace qv1 {

component_registry gComponents;
std::mutex gRenderMutex;
AEGP_WorldH gProbeWorld = nullptr;
AEGP_WorldH gMonitorProbeWorld = nullptr;
std::atomic<void*> gHostWindow{nullptr};

} // namespace qv1

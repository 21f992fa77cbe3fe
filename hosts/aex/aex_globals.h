#pragma once
// Process-wide state of the adapter, shared by its command handlers.

#include "pf_suites.h"
#include "shared/icomponent_v1.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace qv1 {

// One effect component per instance, keyed by the instance token. Render
// threads read it while sequence set-up and restore insert on the main thread,
// so every access takes the registry's own lock (never held while calling
// into a component).
//
// Each entry also names the sequence-data handle of the live instance that
// holds the token (its owner), so that a record carrying a token another live
// instance holds (a duplicate, an imported project) is told apart from the
// same instance restored again. A set-down instance leaves only its token
// behind: its record holds everything a later restore needs.
class component_registry {
public:
    struct entry {
        std::shared_ptr<icomponent_v1> component;
        const void* owner = nullptr;  // null: no live instance holds the token
    };

    std::shared_ptr<icomponent_v1> find(std::uint64_t token) const;
    // False for a token never registered (or removed).
    bool lookup(std::uint64_t token, entry& found) const;
    bool contains(std::uint64_t token) const;
    // Replaces an entry with the same token; the replaced component is
    // released after the lock is dropped.
    void insert(std::uint64_t token, std::shared_ptr<icomponent_v1> component, const void* owner = nullptr);
    // The live instance of the token now keeps its data in another handle.
    void set_owner(std::uint64_t token, const void* owner);
    // The instance whose data is owner was set down: its component leaves the
    // registry (returned, so the caller releases it unlocked), its token stays.
    std::shared_ptr<icomponent_v1> retire(std::uint64_t token, const void* owner);
    // Removes and returns the entry with the smallest token; false when empty.
    bool take_first(std::uint64_t& token, std::shared_ptr<icomponent_v1>& component);
    std::size_t size() const;

private:
    mutable std::shared_mutex mutex;
    std::map<std::uint64_t, entry> entries;
};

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

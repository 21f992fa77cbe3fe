#include "aex_globals.h"

namespace qv1 {

component_registry gComponents;
std::mutex gRenderMutex;
AEGP_WorldH gProbeWorld = nullptr;
AEGP_WorldH gMonitorProbeWorld = nullptr;
std::atomic<void*> gHostWindow{nullptr};

std::shared_ptr<icomponent_v1> component_registry::find(std::uint64_t token) const
{
    std::shared_lock lock(mutex);
    auto it = entries.find(token);
    return it == entries.end() ? nullptr : it->second.component;
}

bool component_registry::lookup(std::uint64_t token, entry& found) const
{
    std::shared_lock lock(mutex);
    auto it = entries.find(token);
    if (it == entries.end())
        return false;
    found = it->second;
    return true;
}

bool component_registry::contains(std::uint64_t token) const
{
    std::shared_lock lock(mutex);
    return entries.count(token) != 0;
}

void component_registry::insert(std::uint64_t token, std::shared_ptr<icomponent_v1> component, const void* owner)
{
    std::unique_lock lock(mutex);
    entry& e = entries[token];
    e.component.swap(component);
    e.owner = owner;
    lock.unlock();
    // `component` now holds the replaced one and releases it here, unlocked.
}

void component_registry::set_owner(std::uint64_t token, const void* owner)
{
    std::unique_lock lock(mutex);
    auto it = entries.find(token);
    if (it != entries.end())
        it->second.owner = owner;
}

std::shared_ptr<icomponent_v1> component_registry::retire(std::uint64_t token, const void* owner)
{
    std::unique_lock lock(mutex);
    auto it = entries.find(token);
    if (it == entries.end() || it->second.owner != owner)
        return nullptr;
    it->second.owner = nullptr;
    return std::move(it->second.component);
}

bool component_registry::take_first(std::uint64_t& token, std::shared_ptr<icomponent_v1>& component)
{
    std::unique_lock lock(mutex);
    if (entries.empty())
        return false;
    auto first = entries.begin();
    token = first->first;
    component = std::move(first->second.component);
    entries.erase(first);
    return true;
}

std::size_t component_registry::size() const
{
    std::shared_lock lock(mutex);
    return entries.size();
}

} // namespace qv1

#include "component_registry.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace qv1 {

namespace {
std::once_flag seeded;
}

std::uint64_t component_registry::draw_token() const
{
    // High word from the first rand(), low word from the second; a token in
    // use is drawn again, so that two instances never share one by chance.
    std::call_once(seeded, [] { std::srand(static_cast<unsigned>(std::time(nullptr))); });
    std::uint64_t token;
    do {
        std::uint64_t high = static_cast<std::uint32_t>(std::rand());
        std::uint64_t low = static_cast<std::uint32_t>(std::rand());
        token = (high << 32) | low;
    } while (entries.count(token) != 0);
    return token;
}

bool component_registry::release(const void* owner, std::shared_ptr<icomponent_v1>& released)
{
    auto it = held.find(owner);
    if (it == held.end())
        return false;
    entry& e = entries.at(it->second);
    e.owner = nullptr;
    released = std::move(e.component);
    held.erase(it);
    return true;
}

component_registry::entry& component_registry::hold(std::uint64_t token, const void* owner)
{
    entry& e = entries[token];
    e.owner = owner;
    held[owner] = token;
    return e;
}

component_registry::claim_result component_registry::claim(std::uint64_t token, const void* owner,
                                                           bool may_register)
{
    std::shared_ptr<icomponent_v1> released;  // dropped after the lock
    std::unique_lock lock(mutex);
    auto it = entries.find(token);
    if (it == entries.end() && !may_register)
        return {claim_result::refused, token, nullptr};
    // Another live instance holds it: this one gets a token of its own.
    if (it != entries.end() && it->second.owner && it->second.owner != owner) {
        token = draw_token();
        it = entries.end();
    }
    // The same instance restored again, or the first restore of a component
    // registered without holder.
    if (it != entries.end() && it->second.component) {
        if (it->second.owner != owner) {
            release(owner, released);
            hold(token, owner);
        }
        return {claim_result::keep, token, it->second.component};
    }
    // Reserved without a component: renders of the token find none until
    // the made one is filled in with its state in place.
    release(owner, released);
    hold(token, owner);
    return {claim_result::make, token, nullptr};
}

bool component_registry::fill(std::uint64_t token, const void* owner, std::shared_ptr<icomponent_v1> component)
{
    std::unique_lock lock(mutex);
    auto it = entries.find(token);
    if (it == entries.end() || it->second.owner != owner)
        return false;
    it->second.component.swap(component);
    lock.unlock();
    // `component` now holds the replaced one and releases it here, unlocked.
    return true;
}

std::uint64_t component_registry::add(const void* owner, std::shared_ptr<icomponent_v1> component)
{
    std::shared_ptr<icomponent_v1> released;  // dropped after the lock
    std::unique_lock lock(mutex);
    const std::uint64_t token = draw_token();
    release(owner, released);
    hold(token, owner).component = std::move(component);
    return token;
}

void component_registry::insert(std::uint64_t token, std::shared_ptr<icomponent_v1> component)
{
    std::unique_lock lock(mutex);
    entry& e = entries[token];
    if (e.owner)
        held.erase(e.owner);
    e.owner = nullptr;
    e.component.swap(component);
    lock.unlock();
    // `component` now holds the replaced one and releases it here, unlocked.
}

std::shared_ptr<icomponent_v1> component_registry::find(std::uint64_t token) const
{
    std::shared_lock lock(mutex);
    auto it = entries.find(token);
    return it == entries.end() ? nullptr : it->second.component;
}

bool component_registry::resize_owner(const void* owner, std::uint64_t token,
                                      const std::function<bool(const void*& moved_to)>& resize)
{
    std::shared_ptr<icomponent_v1> released;  // dropped after the lock
    std::unique_lock lock(mutex);
    const void* to = owner;
    if (!resize(to))
        return false;
    auto it = held.find(owner);
    // Only the entry of the record in hand follows it.
    if (to == owner || it == held.end() || it->second != token)
        return true;
    held.erase(it);
    // Whatever a handle that lived at the new address held is left behind.
    release(to, released);
    hold(token, to);
    return true;
}

bool component_registry::retire(const void* owner)
{
    std::shared_ptr<icomponent_v1> released;  // dropped after the lock
    std::unique_lock lock(mutex);
    return release(owner, released);
}

bool component_registry::take_first(std::uint64_t& token, std::shared_ptr<icomponent_v1>& component)
{
    std::unique_lock lock(mutex);
    if (entries.empty())
        return false;
    auto first = entries.begin();
    token = first->first;
    component = std::move(first->second.component);
    if (first->second.owner)
        held.erase(first->second.owner);
    entries.erase(first);
    return true;
}

std::size_t component_registry::size() const
{
    std::shared_lock lock(mutex);
    return entries.size();
}

} // namespace qv1

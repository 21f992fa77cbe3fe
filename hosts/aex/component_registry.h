#pragma once
// The effect components of the live instances, keyed by the instance token
// that each instance's sequence data carries.

#include "shared/icomponent_v1.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>

namespace qv1 {

// Render threads read it while sequence set-up and restore register on other
// threads, so every access takes the registry's own lock. The lock is never
// held while calling into a component (only while the host resizes an
// instance's data), and a component that leaves the registry is released
// after the lock is dropped.
//
// Each entry names the sequence-data handle of the live instance that holds
// the token (its owner). Deciding who holds a token and registering the holder
// is one step, so records of one token restored at once (a duplicate, an
// imported project, the copies a host restores for its render threads) each
// end up with a token of their own; and a handle holds one entry at a time, so
// an instance that moves to another token gives the component it left back. A
// set-down instance leaves only its token behind: its record holds everything
// a later restore needs.
class component_registry {
public:
    // What a restore has to do with the record it restores.
    struct claim_result {
        enum outcome {
            refused,  // an unknown token whose record may not be registered
            keep,     // the handle's own component: give it the record's state
            make,     // the token is reserved for the handle: fill it with a new component
        } what = refused;
        // The token the handle holds now: the record's, or a new one when
        // another live instance holds the record's.
        std::uint64_t token = 0;
        std::shared_ptr<icomponent_v1> component;  // keep only
    };

    // The handle owner restores a record carrying token. A token no live
    // instance holds is taken (an unknown one only when may_register), one
    // another live instance holds is replaced by a new one; a component
    // registered without holder is taken over. The entry owner held before,
    // if another, is released.
    claim_result claim(std::uint64_t token, const void* owner, bool may_register);
    // Puts owner's component into the entry of token it holds; a component it
    // replaces is released. False (nothing stored) when owner no longer holds
    // the token.
    bool fill(std::uint64_t token, const void* owner, std::shared_ptr<icomponent_v1> component);
    // Registers a new instance's component for owner under a newly drawn
    // token, which it returns.
    std::uint64_t add(const void* owner, std::shared_ptr<icomponent_v1> component);
    // Registers a component no instance holds yet; the first restore of the
    // token takes it over. Replaces an entry with the same token.
    void insert(std::uint64_t token, std::shared_ptr<icomponent_v1> component);
    // The component of token; null when unknown, set down or not made yet.
    std::shared_ptr<icomponent_v1> find(std::uint64_t token) const;
    // Has the host resize owner's data with resize(moved_to), which may move
    // it to a new block and free the old one; the entry owner holds under
    // token then follows the data. One step under the lock: a block freed
    // by the resize may land at once under another restore or set-up, which
    // must not find this entry still at its address. False (the entry stays
    // where it was) when resize does.
    bool resize_owner(const void* owner, std::uint64_t token, const std::function<bool(const void*& moved_to)>& resize);
    // The instance whose data is owner was set down: the component of the
    // entry it holds is released, its token stays. False when it holds none.
    bool retire(const void* owner);
    // Removes and returns the entry with the smallest token; false when empty.
    bool take_first(std::uint64_t& token, std::shared_ptr<icomponent_v1>& component);
    std::size_t size() const;

private:
    struct entry {
        std::shared_ptr<icomponent_v1> component;
        const void* owner = nullptr;  // null: no live instance holds the token
    };

    // With the lock held: a token no entry has, by the token rule.
    std::uint64_t draw_token() const;
    // With the lock held: the entry owner holds (if any) keeps only its token;
    // its component goes to released, for the caller to drop unlocked.
    bool release(const void* owner, std::shared_ptr<icomponent_v1>& released);
    // With the lock held: owner holds token's entry (made when missing).
    entry& hold(std::uint64_t token, const void* owner);

    mutable std::shared_mutex mutex;
    std::map<std::uint64_t, entry> entries;
    std::map<const void*, std::uint64_t> held;  // owner → the token it holds
};

} // namespace qv1

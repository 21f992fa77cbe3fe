// The component's state blob, its default and cancel states and the undo ring.
#include <algorithm>
#include <cstring>

#include "shared/ccomponent_v1.h"

namespace qv1 {

namespace {

// Snapshot number k lives in slot k mod 32; the ring keeps at most 31
// snapshots below the newest, the 32nd being overwritten by the newest.
constexpr int kept_below_top = undo_ring_size - 1;

// Callers pass non-negative numbers; with the ring of 32, snapshot 33 lands in slot 1.
std::size_t slot_of(int number)
{
    return static_cast<std::size_t>(number % undo_ring_size);
}

} // namespace

// Blob layout: a 4-byte magic, a 4-byte count, then one record per parameter at a fixed stride
// state_record_size, holding its param_value followed by its uid, in host byte order. A null
// parameter leaves its record zeroed. With no parameters the blob is empty.
std::vector<std::uint8_t> ccomponent_v1::get_state()
{
    int count = get_parameter_count();
    if (count <= 0)
        return {};
    std::vector<std::uint8_t> blob(state_header_size + state_record_size * static_cast<std::size_t>(count), 0);
    const std::uint32_t magic = state_magic;
    const std::int32_t stored_count = count;
    std::memcpy(blob.data(), &magic, 4);
    std::memcpy(blob.data() + 4, &stored_count, 4);
    for (int i = 0; i < count; ++i) {
        auto parameter = get_parameter(i);
        if (!parameter)
            continue;
        std::uint8_t* record = blob.data() + state_header_size + state_record_size * static_cast<std::size_t>(i);
        const param_value value = parameter->get_param_value();
        const uid id = parameter->get_uid();
        std::memcpy(record, &value, sizeof value);
        std::memcpy(record + sizeof value, &id, sizeof id);
    }
    return blob;
}

std::size_t ccomponent_v1::get_state_size() const
{
    // Matches the size of get_state's blob, except that with no parameters this still gives the
    // header size while get_state returns nothing.
    return state_header_size + state_record_size * static_cast<std::size_t>(std::max(0, get_parameter_count()));
}

bool ccomponent_v1::can_set_state(const std::vector<std::uint8_t>& state, int parameter_count)
{
    // A blob holding only a header is rejected, and so is any blob when the component has no
    // parameters.
    if (parameter_count <= 0 || state.size() <= state_header_size)
        return false;
    std::uint32_t magic = 0;
    std::memcpy(&magic, state.data(), 4);
    return magic == state_magic;
}

bool ccomponent_v1::set_state(std::vector<std::uint8_t>& state, bool from_host)
{
    if (!can_set_state(state, get_parameter_count()))
        return false;
    std::int32_t count = 0;
    std::memcpy(&count, state.data() + 4, 4);
    // A stored count of zero or less is accepted and changes nothing.
    if (count <= 0)
        return true;
    // Records cut off by the end of the blob do not exist.
    const std::size_t whole_records = (state.size() - state_header_size) / state_record_size;
    const std::size_t records = std::min(static_cast<std::size_t>(count), whole_records);
    for (std::size_t i = 0; i < records; ++i) {
        const std::uint8_t* stored = state.data() + state_header_size + state_record_size * i;
        param_value record;
        uid id = 0;
        std::memcpy(&record, stored, sizeof record);
        std::memcpy(&id, stored + sizeof record, sizeof id);

        // Records are matched by uid, not by position, so a blob written with parameters in
        // another order still applies.
        auto parameter = get_parameter(id);
        if (!parameter) {
            handle_unknown_parameter(id, record, from_host);
            continue;
        }
        // Only the kind and the value come from the blob; bounds and default are the live ones.
        const param_value live = parameter->get_param_value();
        record.default_value = live.default_value;
        record.min = live.min;
        record.max = live.max;
        parameter->set_param_value(record, from_host);
    }
    return true;
}

void ccomponent_v1::save_cancel_state()
{
    cancel_state = get_state();
}

void ccomponent_v1::save_state(bool push)
{
    // No snapshot is taken while the editor view is closed, nor while undo, redo or a jump is
    // applying one.
    if (!view || !view->is_open() || undoing || redoing)
        return;
    // Writes the current state into the slot of undo_current and numbers it. A push then moves
    // current up and makes it the top, so snapshots above the old position can no longer be
    // reached with redo.
    undo_ring[slot_of(undo_current)] = get_state();
    undo_slot_number[slot_of(undo_current)] = undo_current;
    if (push) {
        undo_current += 1;
        undo_top = undo_current;
        // Depth never goes above the ring size.
        undo_depth = std::min(undo_current, undo_ring_size);
    }
}

bool ccomponent_v1::snapshot_available(int number) const
{
    // Example: top 40 and depth 32 give lowest 9, so 9 to 40 qualify, each only if its slot still
    // carries its own number.
    const int lowest = undo_top - std::min(undo_depth, kept_below_top);
    return number >= 0 && number >= lowest && number <= undo_top && undo_slot_number[slot_of(number)] == number;
}

void ccomponent_v1::undo()
{
    undoing = true;
    // Undo stays above top minus depth and needs the snapshot below to exist; otherwise nothing
    // changes.
    if (undo_current > undo_top - undo_depth && snapshot_available(undo_current - 1)) {
        undo_current -= 1;
        set_state(undo_ring[slot_of(undo_current)], false);
    }
    undoing = false;
}

void ccomponent_v1::redo()
{
    redoing = true;
    if (undo_current < undo_top && snapshot_available(undo_current + 1)) {
        undo_current += 1;
        set_state(undo_ring[slot_of(undo_current)], false);
    }
    redoing = false;
}

void ccomponent_v1::jump_undo_stack(int position)
{
    if (position == undo_current)
        return;
    if (position < undo_current)
        undoing = true;
    else
        redoing = true;
    // An unavailable position leaves both the state and undo_current unchanged; the flags are
    // cleared either way.
    if (snapshot_available(position)) {
        set_state(undo_ring[slot_of(position)], false);
        undo_current = position;
    }
    undoing = false;
    redoing = false;
}

void ccomponent_v1::flush_state_stack()
{
    undo_top = 0;
    undo_depth = 0;
    undo_current = 0;
    // Slot 0 is emptied, and every number goes back to -1, so even snapshot 0 is unavailable until
    // the next save.
    undo_ring[0].clear();
    // The other slots keep their bytes but are never applied again.
    undo_slot_number.fill(-1);
}

} // namespace qv1

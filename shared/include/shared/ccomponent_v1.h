#pragma once
// Base implementation of a component: identity, host, parameters, bypass,
// reset, cancel, the state blob and the undo ring. The effect derives from it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/icomponent_v1.h"
#include "shared/ihost_v1.h"
#include "shared/iparameter_v1.h"
#include "shared/iview_v1.h"

namespace qv1 {

// Blob magic, the bytes "s1vc" in memory order.
inline constexpr std::uint32_t state_magic = 0x63763173u;
inline constexpr std::size_t state_header_size = 8;
inline constexpr std::size_t state_record_size = 48;
inline constexpr int undo_ring_size = 32;

class ccomponent_v1 : public icomponent_v1 {
public:
    static constexpr uid ifc_id = make_uid("ccomponent_v1");

    ccomponent_v1();
    ~ccomponent_v1() override;

    bool query_interface(const std::string& name, iobject** out) override;

    std::shared_ptr<iview_v1> create_view() override;
    std::string get_name() const override;
    std::string get_vendor() const override;
    std::string get_com_identifier() const override;
    version_info get_version() const override;
    std::shared_ptr<ihost_v1> get_host() override;
    void initialize(std::shared_ptr<ihost_v1> new_host) override;
    void terminate() override;
    void init_component() override;
    bool is_state_rejected(std::vector<std::uint8_t>& state, bool from_host, std::string& reason) override;
    bool set_state(std::vector<std::uint8_t>& state, bool from_host) override;
    // Whether set_state takes the blob for a component of parameter_count
    // parameters rather than refusing it (eight bytes or fewer, another
    // magic, no parameters). Not an operation of the interface, whose slots
    // other modules may call.
    static bool can_set_state(const std::vector<std::uint8_t>& state, int parameter_count);
    std::vector<std::uint8_t> get_state() override;
    std::size_t get_state_size() const override;
    void undo() override;
    void redo() override;
    void save_cancel_state() override;
    void save_state(bool push) override;
    void jump_undo_stack(int position) override;
    void flush_state_stack() override;
    int get_parameter_count() const override;
    std::shared_ptr<iparameter_v1> get_parameter(int index) override;
    std::shared_ptr<iparameter_v1> get_parameter(uid id) override;
    std::shared_ptr<iparameter_v1> get_parameter(std::string name) override;
    std::shared_ptr<iview_v1> get_view() override;
    void notify(event e) override;
    void process_pixel(int x, int y, const argb_float& in, argb_float& out) override;
    void open_manual() override;
    void idle() override;
    bool has_bypass() override;
    void set_bypass(bool bypass) override;
    bool get_bypass() override;
    void reset_to_default() override;
    void cancel_effect() override;

    // A stored record named no parameter: tells the host (event 10).
    virtual void handle_unknown_parameter(uid id, const param_value& record, bool from_host);

    // Read-only views of the ring's counters, for the editor and tests.
    int get_undo_current() const { return undo_current; }
    int get_undo_top() const { return undo_top; }
    int get_undo_depth() const { return undo_depth; }

protected:
    std::shared_ptr<iparameter_v1> find_bypass_parameter();
    // Whether snapshot `number` may be applied: within the depth and still in its slot.
    bool snapshot_available(int number) const;

    std::shared_ptr<ihost_v1> host;
    std::shared_ptr<iview_v1> view;
    std::vector<std::shared_ptr<iparameter_v1>> parameters;

    std::vector<std::uint8_t> default_state;
    std::vector<std::uint8_t> cancel_state;
    std::array<std::vector<std::uint8_t>, undo_ring_size> undo_ring;
    // The snapshot number each slot holds, -1 when none.
    std::array<int, undo_ring_size> undo_slot_number;
    int undo_current = 0;
    int undo_top = 0;
    int undo_depth = 0;
    bool undoing = false;
    bool redoing = false;
};

} // namespace qv1

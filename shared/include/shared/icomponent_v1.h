#pragma once
// A component: one effect instance as the framework sees it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/event.h"
#include "shared/iobject.h"
#include "shared/types.h"

namespace qv1 {

class ihost_v1;
class iparameter_v1;
class iview_v1;

class icomponent_v1 : public iobject, public std::enable_shared_from_this<icomponent_v1> {
public:
    ~icomponent_v1() override = default;

    virtual std::shared_ptr<iview_v1> create_view() = 0;
    virtual std::string get_name() const = 0;
    virtual std::string get_vendor() const = 0;
    virtual std::string get_com_identifier() const = 0;
    virtual version_info get_version() const = 0;
    virtual std::shared_ptr<ihost_v1> get_host() = 0;
    virtual void initialize(std::shared_ptr<ihost_v1> host) = 0;
    virtual void terminate() = 0;
    // Creates the parameters; runs inside initialize, with the host set.
    virtual void init_component() = 0;
    virtual bool is_state_rejected(std::vector<std::uint8_t>& state, bool from_host, std::string& reason) = 0;
    virtual bool set_state(std::vector<std::uint8_t>& state, bool from_host) = 0;
    virtual std::vector<std::uint8_t> get_state() = 0;
    virtual std::size_t get_state_size() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void save_cancel_state() = 0;
    // Brackets an undoable change: true before it, false after it.
    virtual void save_state(bool push) = 0;
    virtual void jump_undo_stack(int position) = 0;
    virtual void flush_state_stack() = 0;
    virtual int get_parameter_count() const = 0;
    virtual std::shared_ptr<iparameter_v1> get_parameter(int index) = 0;
    virtual std::shared_ptr<iparameter_v1> get_parameter(uid id) = 0;
    virtual std::shared_ptr<iparameter_v1> get_parameter(std::string name) = 0;
    virtual std::shared_ptr<iview_v1> get_view() = 0;
    // Receives every event sent to the host object, after its bookkeeping.
    virtual void notify(event e) = 0;
    // Called concurrently from render threads; must not change component state.
    virtual void process_pixel(int x, int y, const argb_float& in, argb_float& out) = 0;
    virtual void open_manual() = 0;
    virtual void idle() = 0;
    virtual bool has_bypass() = 0;
    virtual void set_bypass(bool bypass) = 0;
    virtual bool get_bypass() = 0;
    virtual void reset_to_default() = 0;
    virtual void cancel_effect() = 0;
};

} // namespace qv1

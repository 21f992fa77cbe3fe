/*
 * Declares the editor view a component exposes: it answers its size, opens into a window record,
 * is stepped by idle, and pushes parameter values to its controls while telling registered change
 * listeners. Listeners are plain pointers, and their protected destructor keeps the view from ever
 * deleting them.
 */
#pragma once
// A component's editor view.

#include <memory>

#include "shared/iobject.h"
#include "shared/types.h"

namespace qv1 {

class iparameter_v1;
class iparameter_change_listener_v1;
struct window;  // the editor's native window record, made by window_factory

class iview_v1 : public iobject, public std::enable_shared_from_this<iview_v1> {
public:
    ~iview_v1() override = default;

    virtual rect get_rect() const = 0;
    virtual bool open(std::shared_ptr<window> host_window) = 0;
    virtual void close() = 0;
    virtual bool is_open() = 0;
    virtual bool is_editing() = 0;
    virtual bool idle() = 0;
    virtual void init_view() = 0;
    virtual void set_control_from_parameter(std::shared_ptr<iparameter_v1> parameter, bool from_host) = 0;
    virtual void update_controls(bool from_host) = 0;
    virtual void register_parameter_change_listener(iparameter_change_listener_v1* listener) = 0;
    virtual void unregister_parameter_change_listener(iparameter_change_listener_v1* listener) = 0;
};

} // namespace qv1

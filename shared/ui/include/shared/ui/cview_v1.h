#pragma once
// The view base: sizes the editor from the screen, opens into a window made
// by the window factory, keeps listeners told about parameter changes and
// frames every control edit with undo snapshots.

#include <memory>
#include <set>
#include <string>

#include "shared/icomponent_v1.h"
#include "shared/iparameter_change_listener_v1.h"
#include "shared/iview_v1.h"
#include "shared/ui/window.h"
#include "vstgui/lib/controls/icontrollistener.h"

namespace qv1 {

class cview_v1 : public iview_v1, public VSTGUI::IControlListener {
public:
    static constexpr uid ifc_id = make_uid("cview_v1");

    explicit cview_v1(std::weak_ptr<icomponent_v1> component);
    ~cview_v1() override;

    bool query_interface(const std::string& name, iobject** out) override;

    rect get_rect() const override;
    bool open(std::shared_ptr<qv1::window> host_window) override;
    void close() override;
    bool is_open() override;
    bool is_editing() override;
    bool idle() override;
    void init_view() override;
    void set_control_from_parameter(std::shared_ptr<iparameter_v1> parameter, bool from_host) override;
    void update_controls(bool from_host) override;
    void register_parameter_change_listener(iparameter_change_listener_v1* listener) override;
    void unregister_parameter_change_listener(iparameter_change_listener_v1* listener) override;

    void valueChanged(VSTGUI::CControl* control) override;
    void controlBeginEdit(VSTGUI::CControl* control) override;
    void controlEndEdit(VSTGUI::CControl* control) override;

    // The editor's size on a screen of width x height points.
    static rect editor_size(int screen_width, int screen_height);

protected:
    // Snapshot around an edit of the control whose tag names a parameter.
    void frame_edit(VSTGUI::CControl* control, bool begin);

    std::weak_ptr<icomponent_v1> component;
    std::shared_ptr<qv1::window> window;
    // Ordered by address: the order in which listeners hear a change.
    std::set<iparameter_change_listener_v1*> listeners;
    bool editing = false;
};

} // namespace qv1

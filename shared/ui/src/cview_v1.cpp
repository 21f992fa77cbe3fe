/*
 * Implements the base editor view: it sizes the editor from the screen the host window lies on,
 * takes a window record made by the factory, passes every parameter to its listeners and brackets
 * control edits with component snapshots. Opening fills the controls with from_host false and only
 * then saves the cancel state and flushes the component's state stack. Idle steps the window's
 * message loop. The component is held weakly, so each call that needs it locks it first and does
 * nothing once it has gone.
 */
#include "shared/ui/cview_v1.h"

#include <algorithm>

#include "platform/log.h"
#include "shared/ihost_v1.h"
#include "shared/iparameter_v1.h"
#include "shared/ui/window.h"
#include "vstgui/lib/controls/ccontrol.h"

namespace qv1 {

cview_v1::cview_v1(std::weak_ptr<icomponent_v1> component) : component(std::move(component)) {}

// Listeners are cleared before the window closes; the window's close acts only on a visible native
// window.
cview_v1::~cview_v1()
{
    listeners.clear();
    if (window)
        window->close();
    window.reset();
    component.reset();
}

bool cview_v1::query_interface(const std::string& name, iobject** out)
{
    return answer_query(name, ifc_id, this, out);
}

rect cview_v1::editor_size(int screen_width, int screen_height)
{
    // Width is 90% of the screen but at least 1024 points; under 1280 wide the height is fixed at
    // 528, otherwise it follows the editor's proportions capped at 90% of the screen height. A
    // 1920×1080 screen gives width 1728 and height min(972, 923.5), so 923; a 1280×800 screen
    // gives 1152×528.
    const double width = std::max(1024.0, 0.9 * screen_width);
    // 660/1235: the editor's own proportions once it is wide enough.
    const double height = width < 1280.0 ? 528.0 : std::min(0.9 * screen_height, width * 0.5344129554655871);
    return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

rect cview_v1::get_rect() const
{
    void* parent = nullptr;
    // Without a component, host or host window the parent stays null and the main screen is used.
    if (auto c = component.lock()) {
        if (auto host = c->get_host()) {
            void* host_window = nullptr;
            if (host->get_host_window(&host_window))
                parent = host_window;
        }
    }
    // The screen the window factory centres the editor on: sized for one
    // screen and placed on another, the editor could reach off both.
    const rect screen = editor_screen_size(parent);
    return editor_size(screen.width, screen.height);
}

bool cview_v1::open(std::shared_ptr<qv1::window> host_window)
{
    // Refuses a second open and a record without a content view; the record is kept only after
    // these checks pass.
    if (is_open() || !host_window || !host_window->content_view) {
        platform::system_log("Cannot open GUI window.");
        return false;
    }
    window = std::move(host_window);
    init_view();
    update_controls(false);
    if (auto c = component.lock()) {
        c->save_cancel_state();
        c->flush_state_stack();
    }
    return true;
}

void cview_v1::close()
{
    // The record itself stays held; is_open turns false because the window's close takes the
    // native window out of it.
    listeners.clear();
    if (window)
        window->close();
}

bool cview_v1::is_open()
{
    // A record whose native window was closed or hidden counts as closed.
    return window && window->content_view && window->is_open();
}

bool cview_v1::is_editing()
{
    return editing;
}

bool cview_v1::idle()
{
    // Held for the step: an event handled in it may close the view.
    if (const std::shared_ptr<qv1::window> stepped = window)
        stepped->pop_pending_messages();
    return true;
}

void cview_v1::init_view() {}

void cview_v1::set_control_from_parameter(std::shared_ptr<iparameter_v1> parameter, bool from_host)
{
    if (!is_open())
        return;
    // A listener may unregister itself (or another) while it is told.
    const auto current = listeners;
    // Each listener is looked up again before it is told, so one removed by an earlier listener in
    // this round is skipped.
    for (auto* listener : current)
        if (listeners.count(listener))
            listener->parameter_changed(parameter, from_host);
}

void cview_v1::update_controls(bool from_host)
{
    auto c = component.lock();
    if (!c)
        return;
    const int count = c->get_parameter_count();
    // A closed view tells no listener, since set_control_from_parameter returns early for each
    // index.
    for (int index = 0; index < count; ++index)
        set_control_from_parameter(c->get_parameter(index), from_host);
}

void cview_v1::register_parameter_change_listener(iparameter_change_listener_v1* listener)
{
    // Null is ignored, and the set keeps one entry for a pointer registered twice.
    if (listener)
        listeners.insert(listener);
}

void cview_v1::unregister_parameter_change_listener(iparameter_change_listener_v1* listener)
{
    // Erasing a null or unknown pointer does nothing.
    listeners.erase(listener);
}

void cview_v1::valueChanged(VSTGUI::CControl*) {}

void cview_v1::frame_edit(VSTGUI::CControl* control, bool begin)
{
    // Set before the checks, so editing follows begin and end even for a control with no parameter
    // or after the component has gone.
    editing = begin;
    auto c = component.lock();
    if (!c || !control)
        return;
    // The control's tag, read as a uid, looks up a parameter; only when one exists is save_state
    // called, with true at the start of the edit and false at its end.
    if (c->get_parameter(static_cast<uid>(control->getTag())))
        c->save_state(begin);
}

void cview_v1::controlBeginEdit(VSTGUI::CControl* control)
{
    frame_edit(control, true);
}

void cview_v1::controlEndEdit(VSTGUI::CControl* control)
{
    frame_edit(control, false);
}

} // namespace qv1

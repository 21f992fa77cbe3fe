#pragma once
// A toolbar on the real effect, with doubles only where a person or the
// desktop would answer: the alerts, the file selector and the manual.

#include <chrono>
#include <cstdint>
#include <functional>
#include <deque>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CQVButton.h"
#include "CQVPluginToolbar.h"
#include "platform/alert.h"
#include "platform/event_loop.h"
#include "shared/chost_v1.h"
#include "shared/iparameter_change_listener_v1.h"
#include "shared/iparameter_v1.h"
#include "shared/iutils.h"
#include "shared/iview_v1.h"
#include "test_support.h"  // the preset suites' temporary folders and file reads
#include "tonvane/tonvane.h"
#include "vstgui/lib/cfileselector.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/coptionmenu.h"
#include "vstgui/lib/controls/ctextedit.h"

namespace toolbar_test {

// The effect with its manual recorded instead of opened in a browser.
class recording_effect : public qv1::tonvane {
public:
    void open_manual() override { ++manuals_opened; }
    // The effect takes every state; a reason here makes it refuse them.
    bool is_state_rejected(std::vector<std::uint8_t>& state, bool from_host, std::string& reason) override
    {
        if (reject_reason.empty())
            return qv1::tonvane::is_state_rejected(state, from_host, reason);
        reason = reject_reason;
        return true;
    }
    // Answers no host while set, as a component whose host went away.
    std::shared_ptr<qv1::ihost_v1> get_host() override { return hide_host ? nullptr : qv1::tonvane::get_host(); }
    // The next call throws while set, as a component out of memory does.
    bool set_state(std::vector<std::uint8_t>& state, bool from_host) override
    {
        if (std::exchange(throw_in_set_state, false))
            throw std::bad_alloc();
        return qv1::tonvane::set_state(state, from_host);
    }
    bool get_lut(qv1::lut_argb_variable* lut) override
    {
        if (std::exchange(throw_in_get_lut, false))
            throw std::bad_alloc();
        return qv1::tonvane::get_lut(lut);
    }
    int manuals_opened = 0;
    std::string reject_reason;
    bool hide_host = false;
    bool throw_in_set_state = false;
    bool throw_in_get_lut = false;
};

// The default host with its render requests counted and a chosen language.
class recording_host : public qv1::chost_v1 {
public:
    using chost_v1::chost_v1;
    qv1::language_id get_language() const override { return language; }
    bool schedule_render() override
    {
        ++renders_scheduled;
        return true;
    }
    qv1::language_id language = 0;
    int renders_scheduled = 0;
};

// An open editor view without windows: it keeps the undo ring working and
// passes every parameter change on to its listeners, as the editor does.
class listening_view : public qv1::iview_v1 {
public:
    bool query_interface(const std::string&, qv1::iobject**) override { return false; }
    qv1::rect get_rect() const override { return {}; }
    bool open(std::shared_ptr<qv1::window>) override { return true; }
    void close() override { open_flag = false; }
    bool is_open() override { return open_flag; }
    bool is_editing() override { return false; }
    bool idle() override { return true; }
    void init_view() override {}
    void set_control_from_parameter(std::shared_ptr<qv1::iparameter_v1> parameter, bool from_host) override
    {
        for (auto* listener : listeners)
            listener->parameter_changed(parameter, from_host);
    }
    void update_controls(bool) override {}
    void register_parameter_change_listener(qv1::iparameter_change_listener_v1* listener) override
    {
        listeners.push_back(listener);
    }
    void unregister_parameter_change_listener(qv1::iparameter_change_listener_v1* listener) override
    {
        std::erase(listeners, listener);
    }

    bool open_flag = true;
    std::vector<qv1::iparameter_change_listener_v1*> listeners;
};

// Every alert shown, answered from a script (the default button when the
// script is empty).
struct alert_script {
    alert_script()
    {
        qv1::iutils::get_instance();  // the utilities exist before the responder is set
        previous = platform::set_alert_responder([this](const platform::alert_request& request) {
            shown.push_back(request);
            if (answers.empty())
                return platform::alert_answer::default_button;
            const bool confirm = answers.front();
            answers.pop_front();
            return confirm ? platform::alert_answer::default_button : platform::alert_answer::alternate_button;
        });
    }
    ~alert_script() { platform::set_alert_responder(previous); }

    std::vector<platform::alert_request> shown;
    std::deque<bool> answers;
    platform::alert_responder previous;
};

// The file selector answered with a path and a filter index, or cancelled.
struct selector_script {
    selector_script()
    {
        VSTGUI::CNewFileSelector::setResponder([this](const VSTGUI::CNewFileSelector& selector,
                                                      std::vector<std::string>& files, int32_t& filter) {
            ++runs;
            if (while_open)
                while_open();
            title = selector.getTitle().getString();
            style = selector.getStyle();
            for (const auto& extension : selector.getExtensions())
                extensions.push_back(extension.getDescription().getString() + "|" +
                                     extension.getExtension().getString());
            if (cancel)
                return false;
            files.push_back(path);
            filter = filter_index;
            return true;
        });
    }
    ~selector_script() { VSTGUI::CNewFileSelector::setResponder({}); }

    std::string path;
    int32_t filter_index = 0;
    bool cancel = false;
    // Runs while the dialog is open, as the events of its modal loop would.
    std::function<void()> while_open;
    int runs = 0;
    std::string title;
    int style = -1;
    std::vector<std::string> extensions;
};

inline std::shared_ptr<qv1::iview_v1> make_listening_view(std::weak_ptr<qv1::icomponent_v1>)
{
    return std::make_shared<listening_view>();
}

// The effect, its host and its open (window-less) view.
struct effect_under_test {
    effect_under_test()
    {
        qv1::set_tonvane_editor_factory(&make_listening_view);
        effect = std::make_shared<recording_effect>();
        host = std::make_shared<recording_host>(effect);
        effect->initialize(host);
        view = std::static_pointer_cast<listening_view>(effect->create_view());
        effect->save_cancel_state();
        effect->flush_state_stack();
    }
    ~effect_under_test()
    {
        if (effect)
            effect->terminate();
    }

    float value(const char* name) { return effect->get_parameter(std::string(name))->get_param_value().value.f; }
    void set_value(const char* name, float v)
    {
        auto parameter = effect->get_parameter(std::string(name));
        qv1::param_value record = parameter->get_param_value();
        record.value.f = v;
        parameter->set_param_value(record, false);
    }
    // A user's edit: bracketed as one undo step, as the editor's sliders do.
    void edit_value(const char* name, float v)
    {
        effect->save_state(true);
        set_value(name, v);
        effect->save_state(false);
    }

    std::shared_ptr<recording_effect> effect;
    std::shared_ptr<recording_host> host;
    std::shared_ptr<listening_view> view;
};

using presets_test::read_file;
using presets_test::temp_dir;

// Runs the event pump (timers included) until pred holds or max_ms have passed.
inline bool pump_until(const std::function<bool()>& pred, int max_ms = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
    while (!pred() && std::chrono::steady_clock::now() < end)
        platform::pump_events(10);
    return pred();
}

// Presses and releases the left button in the middle of a control, as a click does.
inline void click(VSTGUI::CControl* control)
{
    ASSERT_NE(control, nullptr);
    VSTGUI::CPoint where = control->getViewSize().getCenter();
    control->onMouseDown(where, VSTGUI::CButtonState(VSTGUI::kLButton));
    control->onMouseUp(where, VSTGUI::CButtonState(VSTGUI::kLButton));
}

// Picks a menu entry the way the drawn menu does.
inline void pick(VSTGUI::COptionMenu* menu, int32_t index)
{
    menu->applyPick(menu, index);
}

// The titles of the menu's entries, "-" for separators.
inline std::vector<std::string> menu_titles(VSTGUI::COptionMenu* menu)
{
    std::vector<std::string> titles;
    for (int32_t i = 0; i < menu->getNbEntries(); ++i) {
        auto* item = menu->getEntry(i);
        titles.push_back(item->isSeparator() ? "-" : item->getTitle().getString());
    }
    return titles;
}

} // namespace toolbar_test

#pragma once
// A listener double for the toolkit's controls.

#include "vstgui/vstgui.h"

#include <cstdint>
#include <vector>

namespace toolkit_test {

// Records what a control tells its listener.
struct RecordingListener : VSTGUI::IControlListener {
    void valueChanged(VSTGUI::CControl* c) override { values.push_back(c->getValue()); }
    void controlBeginEdit(VSTGUI::CControl*) override { ++begins; }
    void controlEndEdit(VSTGUI::CControl*) override { ++ends; }
    int32_t controlModifierClicked(VSTGUI::CControl*, VSTGUI::CButtonState b) override
    {
        modifierClicks.push_back(b());
        return 0;
    }
    std::vector<float> values;
    std::vector<int32_t> modifierClicks;
    int begins = 0;
    int ends = 0;
};

} // namespace toolkit_test

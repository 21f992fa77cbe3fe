#pragma once
// What the effect calls on its editor. The editor view (tonvane_ui) implements
// it; the effect reaches it by dynamic_cast of its view, so a view without it
// simply receives nothing.

#include <memory>

#include "shared/icomponent_v1.h"
#include "shared/image.h"
#include "shared/iview_v1.h"
#include "tonvane/histogram.h"

namespace qv1 {

class tonvane_editor {
public:
    // Kinds of UI event the engine can schedule.
    enum eScheduleEvent { eShowHistogramCheck = 2 };

    virtual ~tonvane_editor() = default;

    // The processed preview of a preview pass.
    virtual void set_preview_image(image& picture) = 0;
    // The stored analysis; invalid records are ignored.
    virtual void set_input_histogram(const histogram_input& h) = 0;
    virtual void set_output_histogram(const histogram_output& h) = 0;
    // May be called from the preview worker thread; served by the editor's idle.
    virtual bool schedule_ui_event(eScheduleEvent kind) = 0;
};

// Makes the effect's editor view for a component. The editor layer registers
// it; until then the effect has no editor to make.
using tonvane_editor_factory = std::shared_ptr<iview_v1> (*)(std::weak_ptr<icomponent_v1> component);

void set_tonvane_editor_factory(tonvane_editor_factory factory);
tonvane_editor_factory get_tonvane_editor_factory();

} // namespace qv1

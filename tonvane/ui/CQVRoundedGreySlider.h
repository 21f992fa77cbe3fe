#pragma once
// One slider row of the editor's panel: a horizontal slider that draws its own
// rounded dark track, a tick at the default, the handle bitmap, the title with
// the current value and the maximum. It can map its value logarithmically and
// resets to its default on a right click.

#include <cstdint>
#include <string>
#include <vector>

#include "vstgui/lib/controls/cslider.h"
#include "vstgui/lib/crect.h"

namespace qv1 {

class CQVBitmap;

class CQVRoundedGreySlider : public VSTGUI::CHorizontalSlider {
public:
    using VSTGUI::CHorizontalSlider::CHorizontalSlider;
    CQVRoundedGreySlider(const CQVRoundedGreySlider&) = default;
    ~CQVRoundedGreySlider() override;
    VSTGUI::CBaseObject* newCopy() const override { return new CQVRoundedGreySlider(*this); }

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    bool onWheel(const VSTGUI::CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
                 const VSTGUI::CButtonState& buttons) override;
    using VSTGUI::CHorizontalSlider::onWheel;
    // The handle position 0..1; logarithmic with log_mapping.
    void setValueNormalized(float x) override;
    // Not clamped: a value outside the range gives a position outside 0..1.
    float getValueNormalized() const override;

    // The position of v on the track, as getValueNormalized maps it.
    float normalize(float v) const;

    bool show_default_marker = false;
    bool right_click_resets = false;
    bool wheel_enabled = false;
    std::string title;
    std::string unit;
    float log_base = 0;
    bool log_mapping = false;

    // Distance of the track (and the handle) below the slider's top edge; the
    // texts sit in the band above it.
    static constexpr VSTGUI::CCoord track_top = 14;
};

// A slider of the panel and where it sits, in panel coordinates.
struct slider_row {
    CQVRoundedGreySlider* slider = nullptr;
    VSTGUI::CRect rect;
};

// What a row builder needs of the editor: the sliders' listener, the list the
// rows are appended to and the language of the tooltips.
struct slider_row_context {
    VSTGUI::IControlListener* listener = nullptr;
    std::vector<slider_row>* rows = nullptr;
    int language = 0;
};

// Adds one slider y points below base's bottom edge, as wide as base, to container.
void add_slider_row(const slider_row_context& context, VSTGUI::CViewContainer* container, VSTGUI::CRect base,
                    CQVBitmap* handle, std::int32_t tag, const char* title, double y, float minimum,
                    float maximum, float default_value, const char* tooltip, bool logarithmic, const char* unit);

} // namespace qv1

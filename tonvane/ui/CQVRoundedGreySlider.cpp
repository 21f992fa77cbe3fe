/*
 * Maps the slider's value to a handle position, draws the slider and handles mouse input, and
 * builds one configured slider row. normalize and setValueNormalized are inverses. With
 * log_mapping, position x stands for the fraction (pow(1+log_base, x)−1)/log_base of the range, so
 * the handle and the default tick share one mapping. draw paints the default tick, then the track
 * over it, then the handle and the texts. add_slider_row sets the flags, range and value before
 * handing the slider to the container, and records the row only when both a container and a row
 * list exist.
 */
#include "CQVRoundedGreySlider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CQVBitmap.h"
#include "shared/localized_string.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cgraphicspath.h"
#include "vstgui/lib/cviewcontainer.h"

namespace qv1 {

using namespace VSTGUI;

namespace {

constexpr CColor tick_color{100, 100, 100, 255};
constexpr CColor track_fill{35, 35, 35, 255};
constexpr CColor track_frame{100, 100, 100, 255};
constexpr CColor label_color{150, 150, 150, 255};
constexpr CColor value_color{255, 255, 255, 255};
constexpr CCoord text_band = 10;
constexpr CCoord track_bottom_inset = 4;

std::string format_value(const char* format, float value, const std::string& unit)
{
    // snprintf cuts longer output at 63 characters; every format passed here must take one
    // floating value and then one string, in that order.
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(value), unit.c_str());
    return text;
}

} // namespace

CQVRoundedGreySlider::~CQVRoundedGreySlider() = default;

float CQVRoundedGreySlider::normalize(float v) const
{
    const float range = getMax() - getMin();
    // An empty range would divide by zero, so every value maps to the left end.
    if (range == 0.f)
        return 0.f;
    const float n = (v - getMin()) / range;
    if (!log_mapping)
        return n;
    // Example: range 0..100, log_base 100, v 1 gives n 0.01 and a position of log(2)/log(101) ≈
    // 0.150.
    return std::log(n * log_base + 1.f) / std::log(log_base + 1.f);
}

float CQVRoundedGreySlider::getValueNormalized() const
{
    return normalize(getValue());
}

void CQVRoundedGreySlider::setValueNormalized(float x)
{
    x = std::clamp(x, 0.f, 1.f);
    // Inverse of normalize: x 0.150 gives (101^0.150 − 1)/100 ≈ 0.01, which is value 1 on a 0..100
    // range.
    const float y = log_mapping ? (std::pow(1.f + log_base, x) - 1.f) / log_base : x;
    setValue(getMin() + (getMax() - getMin()) * y);
}

void CQVRoundedGreySlider::draw(CDrawContext* context)
{
    const CRect v = getViewSize();
    context->saveGlobalState();

    if (show_default_marker) {
        // The tick runs from the track top to the bottom edge; the track drawn next covers all of
        // it except the last track_bottom_inset points.
        const CCoord x = calculateHandleRect(normalize(getDefaultValue())).getCenter().x;
        context->setFrameColor(tick_color);
        context->setLineStyle(kLineSolid);
        context->setLineWidth(2);
        context->drawLine(CPoint(x, v.top + track_top), CPoint(x, v.bottom));
    }

    // The track hides the tick except for the few points below it.
    context->setDrawMode(kAliasing);
    const CRect track(v.left, v.top + track_top, v.right, v.bottom - track_bottom_inset);
    const CCoord radius = track.getHeight() / 2;
    // Half the height as radius gives round ends; a track of zero or negative height gets a plain
    // path with the rectangle added instead.
    if (auto* path = radius > 0 ? context->createRoundRectGraphicsPath(track, radius) : context->createGraphicsPath()) {
        if (radius <= 0)
            path->addRect(track);
        context->setFillColor(track_fill);
        context->drawGraphicsPath(path, CDrawContext::kPathFilled);
        context->setFrameColor(track_frame);
        context->setLineWidth(1);
        context->drawGraphicsPath(path, CDrawContext::kPathStroked);
        // Releases the path the context created.
        path->forget();
    }

    if (CBitmap* handle = getHandle())
        handle->draw(context, calculateHandleRect(getValueNormalized()), CPoint(0, 0), 1.f);

    // Keeps the style of the context's current font, or style 0 when it has none.
    auto font = makeOwned<CFontDesc>("Arial", 10, context->getFont() ? context->getFont()->getStyle() : 0);
    context->setFont(font);
    context->setFontColor(label_color);
    const std::string maximum = format_value("%.2f%s", getMax(), unit);
    context->drawString(maximum.c_str(), CRect(v.right - 50, v.top, v.right, v.top + text_band), kRightText, true);
    const std::string label = title + ":";
    context->drawString(label.c_str(), CRect(v.left, v.top, v.left + 100, v.top + text_band), kLeftText, true);
    const CCoord measured = context->getStringWidth(label.c_str());
    // The value text starts where the measured label ends.
    const CCoord w = measured >= 0 ? measured : -1;
    context->setFontColor(value_color);
    const std::string current = format_value(" %.2f%s", getValue(), unit);
    context->drawString(current.c_str(), CRect(v.left + w, v.top, v.left + 100, v.top + text_band), kLeftText, true);

    context->restoreGlobalState();
    setDirty(false);
}

CMouseEventResult CQVRoundedGreySlider::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // The base class handles the press first, so a right click both moves the handle and then
    // resets it; beginEdit and endEdit make the reset one edit for the listener.
    const CMouseEventResult result = CHorizontalSlider::onMouseDown(where, buttons);
    if (right_click_resets && (buttons & kRButton)) {
        beginEdit();
        setValue(getDefaultValue());
        valueChanged();
        endEdit();
        invalid();
    }
    return result;
}

bool CQVRoundedGreySlider::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                                   const CButtonState& buttons)
{
    if (!wheel_enabled)
        return false;
    return CHorizontalSlider::onWheel(where, axis, distance, buttons);
}

void add_slider_row(const slider_row_context& context, CViewContainer* container, CRect base, CQVBitmap* handle,
                    std::int32_t tag, const char* title, double y, float minimum, float maximum, float default_value,
                    const char* tooltip, bool logarithmic, const char* unit)
{
    const CCoord handle_width = handle ? handle->getWidth() : 0;
    const CCoord handle_height = handle ? handle->getHeight() : 0;
    // The row sits y below base's bottom and is the handle height plus 18 tall: handle 20, bottom
    // 40, y 10 give 50..88.
    CRect rect(base.left, base.bottom + y, base.right, base.bottom + y + handle_height + 18);

    // The handle travels from the left edge to the right edge less its width, so it never passes
    // the row.
    auto* slider = new CQVRoundedGreySlider(rect, context.listener, tag, static_cast<std::int32_t>(rect.left),
                                            static_cast<std::int32_t>(rect.right - handle_width), handle, nullptr,
                                            CPoint(0, 0), CSlider::kHorizontal | CSlider::kLeft);
    slider->show_default_marker = true;
    slider->right_click_resets = true;
    slider->wheel_enabled = true;
    slider->title = title ? title : "";
    slider->setSliderMode(CSliderMode::Touch);
    // Moves the handle down onto the track, below the text band.
    slider->setOffsetHandle(CPoint(0, CQVRoundedGreySlider::track_top));
    if (logarithmic) {
        slider->log_base = 100;
        slider->log_mapping = true;
    }
    slider->setMin(minimum);
    slider->setMax(maximum);
    slider->setDefaultValue(default_value);
    slider->setValue(default_value);
    slider->unit = unit ? unit : "";
    const std::string text = get_localized_string(context.language, tooltip ? tooltip : "");
    // The size counts the string's terminating null.
    slider->setAttribute(kCViewTooltipAttribute, static_cast<std::uint32_t>(text.size() + 1), text.c_str());

    if (container)
        container->addView(slider);
    else
        slider->forget();
    if (context.rows && container)
        context.rows->push_back({slider, rect});
}

} // namespace qv1

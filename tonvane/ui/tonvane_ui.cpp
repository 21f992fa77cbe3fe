/*
 * Builds the editor of the tonvane effect: a scrolling preview on the left, and on the right a
 * toolbar above a scrolling panel with an Analyze button, an input histogram, seven parameter
 * sliders and an output histogram. init_view builds the view tree in a new frame and keeps raw
 * pointers to the views it later updates; close and the destructor close the frame and clear those
 * pointers. Slider moves reach the component's continuous parameters through valueChanged, and
 * set_control_from_parameter moves sliders to values changed elsewhere. The effect pushes preview
 * images and histograms through the setters, and requests the Analyze check mark through
 * schedule_ui_event, which only sets a flag that idle acts on.
 */
#include "tonvane_ui.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "CCachedNinePartTiledBitmap.h"
#include "CQVBitmap.h"
#include "CQVButton.h"
#include "CQVHistogram.h"
#include "CQVPluginToolbar.h"
#include "CQVScrollView.h"
#include "shared/cparameter_boolean_v1.h"
#include "shared/cparameter_continuous_v1.h"
#include "shared/ihost_v1.h"
#include "shared/iparameter_v1.h"
#include "shared/iutils.h"
#include "shared/localized_string.h"
#include "tonvane/tonvane.h"
#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cfileselector.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cscrollview.h"
#include "vstgui/lib/ctooltipsupport.h"
#include "vstgui/lib/cvstguitimer.h"

namespace qv1 {

using namespace VSTGUI;

namespace {

constexpr CColor panel_grey{47, 47, 47, 255};
constexpr CColor black{0, 0, 0, 255};
constexpr std::uint32_t tooltip_delay_ms = 4000;
constexpr CCoord scrollbar_width = 12;
constexpr CCoord margin = 25;
constexpr CCoord histogram_top = 62.5;
constexpr CCoord histogram_height = 80;
constexpr CCoord out_histogram_gap = 30;
// Text is written per language as {code:text} and picked by get_localized_string with the host's
// language.
constexpr const char* loading_text = "{en:Loading...}{de:Wird geladen...}";

// y is the row's top in panel coordinates; the other fields are passed unchanged to
// add_slider_row.
struct slider_spec {
    const char* name;
    double y;
    float minimum, maximum, default_value;
    bool logarithmic;
    const char* unit;
    const char* tooltip;
};

// Screen order; "Filmic" comes third although it is the sixth parameter.
constexpr std::array<slider_spec, 7> slider_specs{{
    {tonvane_hi_color, 40, 0.f, 80.f, 0.5f, true, "%",
     "{en:Increase or decrease the high color component}"
     "{de:St\u00e4rke des Effektes f\u00fcr die Hi-Color-Komponente einstellen}"},
    {tonvane_lo_color, 100, 0.f, 80.f, 0.5f, true, "%",
     "{en:Increase or decrease the low color component}"
     "{de:St\u00e4rke des Effektes f\u00fcr die Lo-Color-Komponente einstellen}"},
    {tonvane_filmic, 160, 0.f, 100.f, 80.f, false, "%",
     "{en:Increase or decrease the filmic component}"
     "{de:St\u00e4rke des Effektes f\u00fcr die Filmic-Komponente einstellen}"},
    {tonvane_black_point, 220, 0.f, 10.f, 0.1f, true, "%",
     "{en:Increase or decrease the black point component}"
     "{de:St\u00e4rke des Effektes f\u00fcr die Black Point-Komponente einstellen}"},
    {tonvane_white_point, 280, 0.f, 10.f, 0.1f, true, "%",
     "{en:Increase or decrease the white point component}"
     "{de:St\u00e4rke des Effektes f\u00fcr die White Point-Komponente einstellen}"},
    {tonvane_gamma, 340, 0.1f, 10.f, 1.f, true, "",
     "{en:Increase or decrease the gamma component}"
     "{de:St\u00e4rke des Effektes f\u00fcr die Gamma-Komponente einstellen}"},
    {tonvane_saturation, 400, 0.f, 200.f, 100.f, false, "%",
     "{en:Increase or decrease the saturation component}"
     "{de:St\u00e4rke des Effektes f\u00fcr die Saturation-Komponente einstellen}"},
}};

// The mark is shown, and a running fade goes on, only on a button that is
// visible and not fully transparent.
bool shows_check_mark(const CView* button)
{
    return button->isVisible() && button->getAlphaValue() > 0.f;
}

void set_tooltip(CView* view, const std::string& text)
{
    // The size counts the terminating zero, so the attribute holds a complete C string.
    view->setAttribute(kCViewTooltipAttribute, static_cast<std::uint32_t>(text.size() + 1), text.c_str());
}

void style_scrollbar(CScrollbar* bar, float value)
{
    if (!bar)
        return;
    bar->setBackgroundColor(black);
    bar->setFrameColor(black);
    bar->setScrollerColor(panel_grey);
    bar->setValue(value);
}

// Copies each channel's fixed array of levels into the per-channel vectors that setHistogramData
// takes.
std::vector<std::vector<int>> channels_of(const std::int32_t (&bins)[histogram_channels][histogram_levels])
{
    std::vector<std::vector<int>> data(histogram_channels);
    for (std::size_t c = 0; c < histogram_channels; ++c)
        data[c].assign(std::begin(bins[c]), std::end(bins[c]));
    return data;
}

} // namespace

tonvane_ui::tonvane_ui(std::weak_ptr<icomponent_v1> component) : cview_v1(std::move(component)) {}

tonvane_ui::~tonvane_ui()
{
    // Stops the fade timer first, so no fade tick runs once the editor is gone.
    stop_check_timer();
    // An editor dropped while still open takes its window content with it.
    if (frame)
        frame->close();
    frame = nullptr;
    slider_rows.clear();
}

void tonvane_ui::stop_check_timer()
{
    // Does nothing when no fade is running; otherwise stops the timer and drops the reference held
    // here.
    if (!check_timer)
        return;
    check_timer->stop();
    check_timer->forget();
    check_timer = nullptr;
}

// Frame coordinates are in unscaled points: the window size divided by the DPI scale, with setZoom
// giving back the pixel size. For example, 2400×1600 at scale 2 gives a frame of 1200×800. Without
// a window, or if open fails, it returns leaving an empty frame.
void tonvane_ui::init_view()
{
    // A process-wide VSTGUI setting: Alt-click resets every control to its default value.
    CControl::kDefaultValueModifier = kAlt;

    const double scale = iutils::get_instance()->get_dpi_scale();
    const rect size = get_rect();
    const CCoord W = size.width / scale;
    const CCoord H = size.height / scale;

    // A frame left from an earlier init_view is released before it is replaced.
    if (frame)
        frame->forget();
    frame = new CFrame(CRect(0, 0, W, H), nullptr);
    if (!window || !frame->open(window->content_view))
        return;

    frame->setBackgroundColor(panel_grey);
    if (!frame->getTooltipSupport())
        new CTooltipSupport(frame, tooltip_delay_ms);  // the frame adopts it
    frame->setZoom(scale);

    const CRect preview_rect(0, 0, W - column_width, H);
    preview = new CQVImagePreview<tonvane_ui>(preview_rect, component);
    preview_scroll_view = new CQVScrollView(
        preview_rect, preview_rect,
        CScrollView::kHorizontalScrollbar | CScrollView::kVerticalScrollbar | CScrollView::kAutoHideScrollbars, 16);
    preview_scroll_view->setBackgroundColor(black);
    preview_scroll_view->setScrollbarWidth(scrollbar_width);
    style_scrollbar(preview_scroll_view->getHorizontalScrollbar(), 0.5f);
    style_scrollbar(preview_scroll_view->getVerticalScrollbar(), 0.5f);
    preview_scroll_view->addView(preview);
    frame->addView(preview_scroll_view);

    const auto owner = component.lock();
    const auto host = owner ? owner->get_host() : nullptr;
    // Falls back to language 0 when the component or its host is gone.
    const int language = host ? static_cast<int>(host->get_language()) : 0;

    auto plain_panel = makeOwned<CBitmap>(CResourceDescription("panel_first.png"));
    // The panel background is panel_first.png, tiled with 3-point fixed borders and rendered once
    // at panel size by cacheRendering below.
    auto tiled_panel = makeOwned<CNinePartTiledBitmap>(shared(plain_panel->getPlatformBitmap()),
                                                       CNinePartTiledDescription(3, 3, 3, 3));
    auto panel_bitmap = makeOwned<CCachedNinePartTiledBitmap>(tiled_panel);

    auto* toolbar = new CQVPluginToolbar(CRect(W - column_width, 0, W, toolbar_height), frame, component, window);
    register_parameter_change_listener(toolbar);
    if (toolbar->getUndoButton())
        toolbar->getUndoButton()->setVisible(true);
    if (toolbar->getRedoButton())
        toolbar->getRedoButton()->setVisible(true);
    frame->addView(toolbar);

    // The visible area runs from the toolbar's bottom to the frame's bottom, while the content is
    // column_width × panel_height, so the panel scrolls vertically when the window is shorter.
    panel_scroll_view = new CScrollView(CRect(W - column_width, toolbar_height, W, H),
                                        CRect(0, 0, column_width, panel_height),
                                        CScrollView::kVerticalScrollbar | CScrollView::kDontDrawFrame, 16);
    panel_scroll_view->setBackgroundColor(panel_grey);
    panel_scroll_view->setScrollbarWidth(scrollbar_width);
    if (CScrollbar* bar = panel_scroll_view->getVerticalScrollbar()) {
        style_scrollbar(bar, 0.f);
        bar->setWheelInc(0.02f);
    }
    frame->addView(panel_scroll_view);

    auto* panel = new CViewContainer(CRect(0, 0, panel_width, panel_height));
    panel_bitmap->cacheRendering(frame, panel_width, panel_height);
    panel_scroll_view->addView(panel);
    panel->setBackground(panel_bitmap);

    slider_rows.clear();
    auto handle = makeOwned<CQVBitmap>(CResourceDescription("slider_handle.png"), 2.0);

    analyze_button = new CQVRoundedGreyButton(CRect(margin, 25, panel_width - margin, 50), this, analyze_tag,
                                              get_localized_string(language, "{en:Analyze}{de:Berechnen}").c_str(),
                                              CTextButton::kKickStyle);
    analyze_button->setWantsFocus(false);
    set_tooltip(analyze_button, get_localized_string(language, "{en:Analyze the image and calculate histogram.}"
                                                               "{de:Hystogram berechnen aus dem Bild.}"));
    panel->addView(analyze_button);

    const CRect in_rect(margin, histogram_top, panel_width - margin, histogram_top + histogram_height);
    in_histogram = new CQVHistogram(in_rect, "In", get_localized_string(language, loading_text));
    panel->addView(in_histogram);

    const slider_row_context rows{this, &slider_rows, language};
    // Each slider's tag is the uid made from the parameter name, which lets valueChanged and
    // set_control_from_parameter match a slider to its parameter by tag alone.
    for (const slider_spec& spec : slider_specs)
        add_slider_row(rows, panel, in_rect, handle, static_cast<std::int32_t>(make_uid(spec.name)), spec.name,
                       spec.y, spec.minimum, spec.maximum, spec.default_value, spec.tooltip, spec.logarithmic,
                       spec.unit);

    // The output histogram sits 30 points below the last slider row, truncated to a whole point: a
    // bottom of 430.5 gives out_top 460.
    const CCoord out_top = static_cast<int>(slider_rows.back().rect.bottom + out_histogram_gap);
    out_histogram = new CQVHistogram(CRect(margin, out_top, margin + in_rect.getWidth(), out_top + histogram_height),
                                     "Out", get_localized_string(language, loading_text));
    panel->addView(out_histogram);
}

void tonvane_ui::close()
{
    // Before closing, the global bypass parameter, when present, is set to false.
    if (auto owner = component.lock()) {
        if (auto bypass = std::dynamic_pointer_cast<cparameter_boolean_v1>(
                owner->get_parameter(make_uid(tonvane_global_bypass))))
            bypass->set_value(false, false);
    }
    stop_check_timer();
    // Every raw view pointer below is cleared because closing the frame releases the views they
    // point to; the base close runs last.
    if (frame)
        frame->close();  // releases the frame and the whole view tree
    frame = nullptr;
    preview = nullptr;
    preview_scroll_view = nullptr;
    panel_scroll_view = nullptr;
    analyze_button = nullptr;
    in_histogram = nullptr;
    out_histogram = nullptr;
    slider_rows.clear();
    cview_v1::close();
}

bool tonvane_ui::idle()
{
    cview_v1::idle();
    // Repaints the preview from the latest image on each idle tick; the frame is idled here only
    // when dirty calls are not always routed to the main thread.
    if (preview)
        preview->updateBitmap();
    if (frame && !CView::kDirtyCallAlwaysOnMainThread)
        frame->idle();
    // The flag is set by schedule_ui_event and is cleared only after the check mark has started.
    if (show_check_requested.load()) {
        showHistogramButtonCheckForFewSeconds(3);
        show_check_requested.exchange(false);
    }
    return true;
}

void tonvane_ui::set_control_from_parameter(std::shared_ptr<iparameter_v1> parameter, bool from_host)
{
    cview_v1::set_control_from_parameter(parameter, from_host);
    if (!frame || !parameter)
        return;
    const auto owner = component.lock();
    // The slider is found by the tag equal to the parameter's uid, and the first match ends the
    // call. A slider being dragged is skipped, and a parameter that is not continuous or has no
    // slider falls through to a full repaint when the change came from the host.
    if (auto continuous = std::dynamic_pointer_cast<cparameter_continuous_v1>(parameter)) {
        const auto tag = static_cast<std::int32_t>(parameter->get_uid());
        for (const slider_row& row : slider_rows) {
            // A slider under the pointer keeps what the user drags.
            if (!row.slider || row.slider->isEditing() || row.slider->getTag() != tag)
                continue;
            const float value = continuous->get_value();
            if (row.slider->getValue() != value) {
                row.slider->setValue(value);
                row.slider->invalid();
            }
            return;
        }
    }
    if (from_host)
        frame->invalid();
}

void tonvane_ui::valueChanged(CControl* control)
{
    if (!control)
        return;
    // Slider tags are parameter uids, so the tag is enough to find the parameter that receives the
    // slider's value.
    if (dynamic_cast<CHorizontalSlider*>(control)) {
        const auto owner = component.lock();
        if (!owner)
            return;
        if (auto parameter = std::dynamic_pointer_cast<cparameter_continuous_v1>(
                owner->get_parameter(static_cast<uid>(control->getTag()))))
            parameter->set_value(control->getValue(), false);
        return;
    }
    // The kick button reports 1 and then 0: only the first starts an analysis.
    if (control->getTag() == analyze_tag && control->getValue() > 0.5f) {
        const auto effect = std::dynamic_pointer_cast<tonvane>(component.lock());
        // An analysis is requested only while the effect still has a host and the editor has a
        // window.
        if (effect && effect->get_host() && window)
            effect->invalidate_input_histogram();
    }
}

void tonvane_ui::controlBeginEdit(CControl* control)
{
    // The lock keeps the component alive for the duration of the base call.
    const auto owner = component.lock();
    cview_v1::controlBeginEdit(control);
}

void tonvane_ui::controlEndEdit(CControl* control)
{
    const auto owner = component.lock();
    cview_v1::controlEndEdit(control);
}

void tonvane_ui::set_preview_image(image& picture)
{
    if (preview)
        preview->setImage(picture);
}

void tonvane_ui::set_input_histogram(const histogram_input& h)
{
    if (!in_histogram || !h.valid)
        return;
    in_histogram->setHistogramData(channels_of(h.bins));
    // Sets a marker through a CQVHistogram member pointer and repaints, but only when the index
    // differs from the one already shown.
    const auto set_marker = [this](const std::optional<std::size_t>& current, std::int32_t index, auto setter) {
        // Sign-extended: a negative index becomes one no histogram reaches, so it is not drawn.
        const auto wanted = static_cast<std::size_t>(static_cast<std::int64_t>(index));
        if (current && *current == wanted)
            return;
        (in_histogram->*setter)(wanted);
        in_histogram->invalid();
    };
    set_marker(in_histogram->getLowMarker(), h.low_index, &CQVHistogram::setLowMarker);
    set_marker(in_histogram->getHighMarker(), h.high_index, &CQVHistogram::setHighMarker);
}

void tonvane_ui::set_output_histogram(const histogram_output& h)
{
    if (!out_histogram || !h.valid)
        return;
    out_histogram->setHistogramData(channels_of(h.bins));
}

// Accepts only the check-mark request. It stores an atomic flag, and the drawing happens later in
// idle.
bool tonvane_ui::schedule_ui_event(eScheduleEvent kind)
{
    if (kind != eShowHistogramCheck)
        return false;
    show_check_requested.store(true);
    return true;
}

// A 100 ms timer fades the check icon linearly from alpha 1 to 0 over `seconds`. With 3 seconds
// the alpha is 0.5 after 1500 ms, and at 3000 ms the timer stops and removes the icon. It also
// stops early once the button is hidden or transparent. The lambda holds the button and bitmap
// through SharedPointers, so they stay alive while the timer runs.
void tonvane_ui::showHistogramButtonCheckForFewSeconds(int seconds)
{
    if (!analyze_button || !shows_check_mark(analyze_button))
        return;
    SharedPointer<CBitmap> check = makeOwned<CQVBitmap>(CResourceDescription("histogram_check.png"), 2.0);
    analyze_button->setRightIcon(check, 1.f);
    analyze_button->invalid();

    SharedPointer<CQVRoundedGreyButton> button = analyze_button;
    auto elapsed = std::make_shared<int>(0);
    const float duration_ms = static_cast<float>(seconds) * 1000.f;
    auto* timer = new CVSTGUITimer(
        [button, elapsed, duration_ms, check](CVSTGUITimer* t) {
            *elapsed += 100;
            if (*elapsed < duration_ms && shows_check_mark(button)) {
                button->setRightIcon(check, std::max(1.f - static_cast<float>(*elapsed) / duration_ms, 0.f));
            } else {
                t->stop();
                button->setRightIcon(nullptr, 1.f);
            }
            button->invalid();
        },
        100, true);
    // The fade started earlier is stopped and released before the new timer takes its place, so
    // only one fade drives the icon.
    stop_check_timer();
    check_timer = timer;
}

std::string tonvane_ui::openFolderDialog()
{
    // Returns an empty string when no selector can be created, the dialog is cancelled or nothing
    // is selected.
    auto selector = owned(CNewFileSelector::create(frame, CNewFileSelector::kSelectDirectory));
    if (!selector)
        return {};
    selector->setTitle("Select Folder with Theme");
    if (!selector->runModal() || selector->getNumSelectedFiles() == 0)
        return {};
    const char* path = selector->getSelectedFile(0);
    return path ? path : "";
}

void tonvane_ui::alertBox(std::string message, std::string title)
{
    // The alert is parented to the window's content view, or to none when the editor has no
    // window.
    iutils::get_instance()->alert_box(window ? window->content_view : nullptr, title, message, "");
}

void tonvane_ui::setWheelAndSlidersEnabled(bool enabled)
{
    for (const slider_row& row : slider_rows)
        if (row.slider)
            row.slider->setMouseEnabled(enabled);
}

std::shared_ptr<iview_v1> make_tonvane_ui(std::weak_ptr<icomponent_v1> component)
{
    return std::make_shared<tonvane_ui>(std::move(component));
}

void register_tonvane_ui()
{
    // Registers make_tonvane_ui as the factory that creates this editor for the effect.
    set_tonvane_editor_factory(&make_tonvane_ui);
}

} // namespace qv1

#pragma once
// The effect's editor: the preview on the left, the toolbar at the top right
// and below it a scrolling panel with "Analyze", the "In" and "Out"
// histograms and the seven sliders. Slider edits become parameter values,
// parameter changes move the sliders, and the engine feeds it the preview and
// both histograms.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CQVImagePreview.h"
#include "CQVRoundedGreySlider.h"
#include "shared/ui/cview_v1.h"
#include "tonvane/tonvane_editor.h"
#include "vstgui/lib/vstguibase.h"

namespace VSTGUI {
class CFrame;
class CScrollView;
class CVSTGUITimer;
} // namespace VSTGUI

namespace qv1 {

class CQVHistogram;
class CQVRoundedGreyButton;
class CQVScrollView;

class tonvane_ui : public cview_v1, public tonvane_editor, public virtual VSTGUI::CBaseObject {
public:
    // "genh": no parameter has this uid, so a click takes no snapshot of its own.
    static constexpr std::int32_t analyze_tag = 0x67656E68;
    // Width of the right-hand column (toolbar and panel) and the panel's size.
    static constexpr double column_width = 494;
    static constexpr double toolbar_height = 64;
    static constexpr double panel_width = 482;
    static constexpr double panel_height = 760;

    explicit tonvane_ui(std::weak_ptr<icomponent_v1> component);
    ~tonvane_ui() override;

    void close() override;
    bool idle() override;
    void init_view() override;
    void set_control_from_parameter(std::shared_ptr<iparameter_v1> parameter, bool from_host) override;
    void valueChanged(VSTGUI::CControl* control) override;
    void controlBeginEdit(VSTGUI::CControl* control) override;
    void controlEndEdit(VSTGUI::CControl* control) override;

    void set_preview_image(image& picture) override;
    void set_input_histogram(const histogram_input& h) override;
    void set_output_histogram(const histogram_output& h) override;
    // Safe from any thread: only stores the request for the next idle.
    bool schedule_ui_event(eScheduleEvent kind) override;

    void showHistogramButtonCheckForFewSeconds(int seconds);
    // The chosen folder, or empty when cancelled.
    std::string openFolderDialog();
    void alertBox(std::string message, std::string title);
    void setWheelAndSlidersEnabled(bool enabled);

    // The view tree, for the adapters' tests and the editor's own.
    VSTGUI::CFrame* getFrame() const { return frame; }
    CQVImagePreview<tonvane_ui>* getPreview() const { return preview; }
    CQVScrollView* getPreviewScrollView() const { return preview_scroll_view; }
    VSTGUI::CScrollView* getPanelScrollView() const { return panel_scroll_view; }
    const std::vector<slider_row>& getSliderRows() const { return slider_rows; }
    CQVRoundedGreyButton* getAnalyzeButton() const { return analyze_button; }
    CQVHistogram* getInHistogram() const { return in_histogram; }
    CQVHistogram* getOutHistogram() const { return out_histogram; }
    VSTGUI::CVSTGUITimer* getCheckTimer() const { return check_timer; }
    bool isCheckRequested() const { return show_check_requested.load(); }

private:
    void stop_check_timer();

    VSTGUI::CFrame* frame = nullptr;
    CQVImagePreview<tonvane_ui>* preview = nullptr;
    CQVScrollView* preview_scroll_view = nullptr;
    VSTGUI::CScrollView* panel_scroll_view = nullptr;
    std::vector<slider_row> slider_rows;
    CQVRoundedGreyButton* analyze_button = nullptr;
    CQVHistogram* in_histogram = nullptr;
    CQVHistogram* out_histogram = nullptr;
    VSTGUI::CVSTGUITimer* check_timer = nullptr;
    std::atomic<bool> show_check_requested{false};
};

// The editor for a component, as the effect's create_view makes it.
std::shared_ptr<iview_v1> make_tonvane_ui(std::weak_ptr<icomponent_v1> component);
// Makes the effect create this editor; every binary linking the editor does
// it at load (tonvane_ui_registration.cpp).
void register_tonvane_ui();

} // namespace qv1

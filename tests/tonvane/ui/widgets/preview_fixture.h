#pragma once
// The editor's preview set-up without a window: a zoomable scroll view
// configured as the editor configures it, holding a preview, attached to a
// plain root container; a component whose host can convert colours.

#include <memory>

#include <gtest/gtest.h>

#include "CQVImagePreview.h"
#include "CQVScrollView.h"
#include "shared/ccomponent_v1.h"
#include "shared/chost_v1.h"

namespace widgets_test {

// The editor class the preview is instantiated over; the preview never calls it.
struct editor_stand_in {};
using preview_view = qv1::CQVImagePreview<editor_stand_in>;

// A host whose monitor profile inverts red, so a conversion shows in the pixels.
class profile_host : public qv1::chost_v1 {
public:
    using qv1::chost_v1::chost_v1;
    bool has_working_color_profile() const override { return working_profile; }
    bool convert_to_monitor_color_profile(qv1::image& picture) override;
    bool working_profile = true;
    int conversions = 0;
};

// An image in format 3 whose pixel (x, y) has red x / (w − 1), green y / (h − 1)
// and blue 0.25, or a solid colour.
void gradient_image(qv1::image& picture, std::size_t width, std::size_t height, bool bottom_up = false);
void solid_image(qv1::image& picture, std::size_t width, std::size_t height, float r, float g, float b);

// Configures a scroll view like the editor's: black background, bars 12 wide,
// black bar backgrounds and frames, scrollers (47, 47, 47), values 0.5.
void configure_like_editor(qv1::CQVScrollView* scroll);

class preview_fixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new scroll view and preview of the given size inside root.
    void build(double width, double height);

    std::shared_ptr<qv1::ccomponent_v1> component;
    std::shared_ptr<profile_host> host;
    VSTGUI::SharedPointer<VSTGUI::CViewContainer> root;
    qv1::CQVScrollView* scroll = nullptr;
    preview_view* preview = nullptr;
};

} // namespace widgets_test

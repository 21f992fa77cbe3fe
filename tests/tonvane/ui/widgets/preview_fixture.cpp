/*
 * Supplies the windowless preview set-up: a host that counts colour conversions and marks them in
 * the pixels, generators for float ARGB test images, the editor's scroll-view styling, and a
 * fixture whose root container stands attached without a frame, so that build() can hang a scroll
 * view and its preview in it.
 */
#include "preview_fixture.h"

namespace widgets_test {

using namespace VSTGUI;

bool profile_host::convert_to_monitor_color_profile(qv1::image& picture)
{
    // Counted before the format check, so calls the host refuses still count.
    ++conversions;
    if (picture.format != qv1::image_format_argb_float)
        return false;
    // Index 0 of each pixel is alpha, so index 1 is red, the only channel inverted.
    for (std::size_t y = 0; y < picture.height; ++y) {
        auto* p = reinterpret_cast<float*>(picture.row(y));
        for (std::size_t x = 0; x < picture.width; ++x)
            p[x * 4 + 1] = 1.0f - p[x * 4 + 1];
    }
    return true;
}

void gradient_image(qv1::image& picture, std::size_t width, std::size_t height, bool bottom_up)
{
    picture.allocate(width, height, qv1::image_format_argb_float);
    picture.bottom_up = bottom_up;
    for (std::size_t y = 0; y < height; ++y) {
        auto* p = reinterpret_cast<float*>(picture.row(y));
        for (std::size_t x = 0; x < width; ++x) {
            p[x * 4 + 0] = 1.0f;
            // The width > 1 guard avoids dividing by zero for one-pixel images; for width 1600, x
            // = 799 gives 799 / 1599 ≈ 0.4997.
            p[x * 4 + 1] = width > 1 ? static_cast<float>(x) / static_cast<float>(width - 1) : 0.0f;
            p[x * 4 + 2] = height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 0.0f;
            p[x * 4 + 3] = 0.25f;
        }
    }
}

void solid_image(qv1::image& picture, std::size_t width, std::size_t height, float r, float g, float b)
{
    picture.allocate(width, height, qv1::image_format_argb_float);
    for (std::size_t y = 0; y < height; ++y) {
        auto* p = reinterpret_cast<float*>(picture.row(y));
        for (std::size_t x = 0; x < width; ++x) {
            p[x * 4 + 0] = 1.0f;
            p[x * 4 + 1] = r;
            p[x * 4 + 2] = g;
            p[x * 4 + 3] = b;
        }
    }
}

void configure_like_editor(qv1::CQVScrollView* scroll)
{
    scroll->setBackgroundColor(CColor(0, 0, 0, 255));
    scroll->setScrollbarWidth(12);
    for (CScrollbar* bar : {scroll->getHorizontalScrollbar(), scroll->getVerticalScrollbar()}) {
        // A missing bar is skipped.
        if (!bar)
            continue;
        bar->setBackgroundColor(CColor(0, 0, 0, 255));
        bar->setFrameColor(CColor(0, 0, 0, 255));
        bar->setScrollerColor(CColor(47, 47, 47, 255));
        bar->setValue(0.5f);
    }
}

void preview_fixture::SetUp()
{
    component = std::make_shared<qv1::ccomponent_v1>();
    host = std::make_shared<profile_host>(component);
    component->initialize(host);
    root = makeOwned<CViewContainer>(CRect(0, 0, 2000, 2000));
    // attached(nullptr) makes the root count as attached with no parent or frame; TearDown undoes
    // it with removed(nullptr) after removeAll has released the views build() added.
    root->attached(nullptr);
}

void preview_fixture::TearDown()
{
    root->removeAll();
    root->removed(nullptr);
}

void preview_fixture::build(double width, double height)
{
    const CRect r(0, 0, width, height);
    scroll = new qv1::CQVScrollView(r, r, CScrollView::kHorizontalScrollbar | CScrollView::kVerticalScrollbar |
                                              CScrollView::kAutoHideScrollbars,
                                    16);
    configure_like_editor(scroll);
    preview = new preview_view(r, component);
    scroll->addView(preview);
    root->addView(scroll);
}

} // namespace widgets_test

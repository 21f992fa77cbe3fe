// Offscreen rendering of a small widget tree, compared with stored reference
// images. Set TONVANE_UPDATE_REFERENCES=1 to rewrite the references.

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "reference_image.h"

using namespace VSTGUI;

namespace {

// Per-channel difference allowed (font rasterisation differs between
// builds of cairo/freetype), and the share of pixels allowed to exceed it.
constexpr int kChannelTolerance = 24;
// With the 320 × 200 render, a fraction of 0.01 lets up to 640 pixels exceed kChannelTolerance.
constexpr double kFailingFraction = 0.01;

// Draws the slider handle: a light grey circle with a dark outline, inset one point inside a 14 ×
// 14 point bitmap that is drawn at scale factor 2.0.
SharedPointer<CBitmap> makeHandle()
{
    return renderBitmapOffscreen(CPoint(14, 14), 2.0, [](CDrawContext& context) {
        context.setDrawMode(kAntiAliasing);
        context.setFillColor(CColor(200, 200, 200, 255));
        context.setFrameColor(CColor(60, 60, 60, 255));
        context.drawEllipse(CRect(1, 1, 13, 13), kDrawFilledAndStroked);
    });
}

// Builds a frame with no platform window and draws it straight into a 320 × 200 offscreen context
// at scale 1. It then paints primitives on top, closes the frame and returns the bitmap.
SharedPointer<CBitmap> renderTree()
{
    auto* frame = new CFrame(CRect(0, 0, 320, 200), nullptr);
    frame->setBackgroundColor(CColor(47, 47, 47, 255));

    auto* panel = new CViewContainer(CRect(10, 10, 310, 190));
    panel->setBackgroundColor(CColor(35, 35, 35, 255));
    // Child rects are relative to their container, so the button at (10, 10) in the panel lands at
    // (20, 20) in the frame.
    frame->addView(panel);

    auto* button = new CTextButton(CRect(10, 10, 140, 36), nullptr, 1, "Analyze");
    button->setFont(kNormalFontBig);
    panel->addView(button);

    auto* label = new CTextLabel(CRect(150, 10, 290, 36), "Hi-Color: 0.50%");
    label->setFont(kNormalFont);
    label->setBackColor(CColor(60, 60, 60, 255));
    label->setFrameColor(CColor(100, 100, 100, 255));
    label->setStyle(kRoundRectStyle);
    panel->addView(label);

    auto handle = makeHandle();
    // No background bitmap is passed; the draw style below makes the slider paint its own back,
    // value bar and frame, with the value at 0.3.
    auto* slider = new CSlider(CRect(10, 50, 290, 64), nullptr, 2, 10, 276, handle, nullptr, CPoint(0, 0),
                               CSlider::kHorizontal | CSlider::kLeft);
    slider->setDrawStyle(CSlider::kDrawBack | CSlider::kDrawValue | CSlider::kDrawFrame);
    slider->setBackColor(CColor(20, 20, 20, 255));
    slider->setValueColor(CColor(90, 90, 90, 255));
    slider->setValueNormalized(0.3f);
    panel->addView(slider);

    // The visible area is 140 × 90 and the content is 260 × 200, so both scrollbars have a range
    // to show; 12 is the scrollbar width.
    auto* scroll = new CScrollView(CRect(10, 80, 150, 170), CRect(0, 0, 260, 200),
                                   CScrollView::kVerticalScrollbar | CScrollView::kHorizontalScrollbar, 12);
    scroll->setBackgroundColor(CColor(0, 0, 0, 255));
    auto* content = new CViewContainer(CRect(0, 0, 260, 200));
    content->setBackgroundColor(CColor(80, 40, 40, 255));
    auto* inner = new CTextLabel(CRect(20, 20, 120, 40), "content");
    content->addView(inner);
    scroll->addView(content);
    // Both scrollbars get fixed colours, so their look in the image is set here.
    for (auto* bar : {scroll->getHorizontalScrollbar(), scroll->getVerticalScrollbar()}) {
        bar->setBackgroundColor(CColor(0, 0, 0, 255));
        bar->setFrameColor(CColor(0, 0, 0, 255));
        bar->setScrollerColor(CColor(120, 120, 120, 255));
    }
    panel->addView(scroll);

    // An empty view that reserves frame area (170, 90)–(300, 180); the primitives drawn after the
    // frame (x 180–280, y 100–178) fall inside it.
    auto* shapes = new CView(CRect(160, 80, 290, 170));
    panel->addView(shapes);

    auto context = COffscreenContext::create(CPoint(320, 200), 1.0);
    context->beginDraw();
    // One draw over the full frame rect paints the backgrounds and every nested view in tree
    // order.
    frame->drawRect(context, CRect(0, 0, 320, 200));
    // Primitives the editor uses: arcs through a path, polygons, lines.
    context->setDrawMode(kAntiAliasing);
    // owned() adopts the path that create returned, so the SharedPointer adds no second reference.
    SharedPointer<CGraphicsPath> path = owned(context->createRoundRectGraphicsPath(CRect(180, 100, 280, 125), 12.5));
    context->setFillColor(CColor(100, 100, 100, 255));
    context->drawGraphicsPath(path, CDrawContext::kPathFilled);
    context->setFrameColor(CColor(255, 255, 255, 255));
    context->setLineWidth(1);
    context->drawGraphicsPath(path, CDrawContext::kPathStroked);
    context->setFillColor(CColor(0, 138, 255, 180));
    context->drawPolygon({CPoint(180, 170), CPoint(200, 140), CPoint(230, 150), CPoint(280, 135), CPoint(280, 170)},
                         kDrawFilled);
    // Aliasing puts the one-pixel red lines on whole pixels.
    context->setDrawMode(kAliasing);
    context->setFrameColor(CColor(255, 0, 0, 255));
    context->drawLines({{CPoint(180, 130), CPoint(280, 130)}, {CPoint(230, 128), CPoint(230, 178)}});
    context->endDraw();
    // shared() takes its own reference, so the bitmap outlives the context that made it.
    auto bitmap = shared(context->getBitmap());
    frame->close();
    return bitmap;
}

TEST(WidgetRendering, TreeMatchesTheReferenceImage)
{
    auto bitmap = renderTree();
    // Stops here when rendering gave no platform bitmap, so matches_reference never gets an empty
    // one.
    ASSERT_TRUE(bitmap && bitmap->getPlatformBitmap());
    EXPECT_TRUE(test_images::matches_reference(bitmap, std::filesystem::path(TOOLKIT_TEST_DATA_DIR) / "widgets.png",
                                               {.channel = kChannelTolerance, .failing_fraction = kFailingFraction}));
}

// (3, 3) lies outside the panel, which starts at 10. (160, 185) lies inside the panel but below
// the scroll view and the shapes, which end at frame y 180. So both pixels show exactly the two
// background colours.
TEST(WidgetRendering, BackgroundAndPanelColoursAreExact)
{
    auto bitmap = renderTree();
    auto access = owned(CBitmapPixelAccess::create(bitmap));
    CColor c;
    access->setPosition(3, 3);
    access->getColor(c);
    EXPECT_EQ(c, CColor(47, 47, 47, 255));
    access->setPosition(160, 185);
    access->getColor(c);
    EXPECT_EQ(c, CColor(35, 35, 35, 255));
}

} // namespace

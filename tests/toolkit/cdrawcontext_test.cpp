/*
 * Checks drawing-context conventions by rendering into offscreen bitmaps and reading single pixels
 * back. The areas covered are arc direction and angle origin, where a stroked rectangle falls,
 * restoring of saved state and clip, string measuring and vertical centring, text that is not
 * valid UTF-8, and global alpha. Each test draws inside the callback of renderBitmapOffscreen and
 * then samples the result with the pixel helper. Every expectation is therefore a colour or an
 * alpha at chosen coordinates.
 */
#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

using namespace VSTGUI;

namespace {

// Reads one pixel through a pixel-access object. If no access object can be made or the position
// is outside the bitmap, it returns transparent black, so such reads look like untouched pixels
// rather than failing.
CColor pixel(CBitmap* bitmap, uint32_t x, uint32_t y)
{
    auto access = owned(CBitmapPixelAccess::create(bitmap));
    CColor c(0, 0, 0, 0);
    if (access && access->setPosition(x, y))
        access->getColor(c);
    return c;
}

TEST(CDrawContextShapes, ArcsSweepClockwiseFromThreeOClockOnAYDownScreen)
{
    // A pie from 0° to 90° clockwise covers the lower right quarter.
    auto bitmap = renderBitmapOffscreen(CPoint(40, 40), 1.0, [](CDrawContext& context) {
        SharedPointer<CGraphicsPath> path = owned(context.createGraphicsPath());
        path->beginSubpath(CPoint(20, 20));
        // The arc uses the whole 40×40 box, from angle 0 to 90 clockwise. The subpath starts at
        // the centre (20,20) and is closed, so the fill is a pie slice. (28,28) lies below and
        // right of the centre and must be red. (28,12) above and (12,28) to the left stay empty.
        path->addArc(CRect(0, 0, 40, 40), 0, 90, true);
        path->closeSubpath();
        context.setFillColor(CColor(255, 0, 0, 255));
        context.drawGraphicsPath(path, CDrawContext::kPathFilled);
    });
    EXPECT_EQ(pixel(bitmap, 28, 28), CColor(255, 0, 0, 255));
    EXPECT_EQ(pixel(bitmap, 28, 12).alpha, 0);
    EXPECT_EQ(pixel(bitmap, 12, 28).alpha, 0);
}

TEST(CDrawContextShapes, StrokedRectLiesInsideAndStateRestores)
{
    auto bitmap = renderBitmapOffscreen(CPoint(20, 20), 1.0, [](CDrawContext& context) {
        // The frame colour and clip set between save and restore must vanish: afterwards the frame
        // colour reads white and the clip is the full 20×20 again.
        context.saveGlobalState();
        context.setFrameColor(CColor(0, 255, 0, 255));
        context.setClipRect(CRect(0, 0, 20, 10));
        // At scale 1.0 the stroke lies inside the rect: x=2 and x=17 (right - 1) are green and
        // x=18 is empty. The clip to y<10 keeps the lower part, such as (2,12), clear.
        context.drawRect(CRect(2, 2, 18, 18), kDrawStroked);
        context.restoreGlobalState();
        EXPECT_EQ(context.getFrameColor(), kWhiteCColor);
        CRect clip;
        EXPECT_EQ(context.getClipRect(clip), CRect(0, 0, 20, 20));
        context.setFillColor(CColor(0, 0, 255, 255));
        // This is drawn after the restore, so the full clip lets the fill at y 12 to 16 show;
        // pixel (12,14) is blue.
        context.drawRect(CRect(10, 12, 14, 16), kDrawFilled);
    });
    EXPECT_EQ(pixel(bitmap, 2, 5), CColor(0, 255, 0, 255));   // left edge, inside
    EXPECT_EQ(pixel(bitmap, 17, 5), CColor(0, 255, 0, 255));  // right edge at right - 1
    EXPECT_EQ(pixel(bitmap, 18, 5).alpha, 0);
    EXPECT_EQ(pixel(bitmap, 2, 12).alpha, 0);  // clipped away
    EXPECT_EQ(pixel(bitmap, 12, 14), CColor(0, 0, 255, 255));
}

TEST(CDrawContextText, WidthsAreWholePixelsAndStringsCentreOnCapHeight)
{
    auto context = COffscreenContext::create(CPoint(200, 40));
    context->setFont(kNormalFontBig);
    const CCoord w = context->getStringWidth("Analyze");
    EXPECT_GT(w, 30);
    // The width must be whole pixels and equal the font's own measurement, so the context and the
    // font measure alike.
    EXPECT_EQ(w, std::round(w));
    EXPECT_EQ(w, kNormalFontBig->getStringWidth("Analyze"));
    // This sets a size override of 28 on the context. The width must grow by more than 1.8 times
    // the size-14 width, while the shared font object keeps size 14.
    context->setFont(kNormalFontBig, 28);
    EXPECT_GT(context->getStringWidth("Analyze"), w * 1.8);
    EXPECT_EQ(context->getFont()->getSize(), 28);
    EXPECT_EQ(kNormalFontBig->getSize(), 14);  // the global font is untouched
    context->setFont(nullptr);
    // With no font set, measuring returns -1.
    EXPECT_EQ(context->getStringWidth("x"), -1);

    auto bitmap = renderBitmapOffscreen(CPoint(100, 40), 1.0, [](CDrawContext& c) {
        c.setFont(kNormalFontBig);
        c.setFontColor(kWhiteCColor);
        c.drawString("MMMM", CRect(0, 0, 100, 40), kCenterText);
    });
    // Capital letters sit around the vertical centre, within the cap height.
    int top = 40, bottom = -1;
    // Scans all 100×40 pixels for alpha above 128 and keeps the topmost and bottommost inked rows.
    // Their midpoint must lie within 1.5 of row 20, the centre of the 40-high rect.
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 100; ++x)
            if (pixel(bitmap, x, y).alpha > 128) {
                top = std::min<int>(top, static_cast<int>(y));
                bottom = std::max<int>(bottom, static_cast<int>(y));
            }
    EXPECT_NEAR((top + bottom) / 2.0, 20, 1.5);
}

// Names from the file system need not be UTF-8 (a Latin-1 "Café"). Such a
// string is drawn and measured with a replacement character for each bad
// byte, and neither the drawing context nor the thread's measuring breaks.
TEST(CDrawContextText, TextThatIsNotUtf8IsDrawnAndBreaksNothingAfterIt)
{
    const char* latin1 = "Caf\xE9";
    const char* mended = "Caf\xEF\xBF\xBD";
    // Equal widths show that the bad byte is measured as the replacement. The next check, wider
    // than "Caf", shows the byte still takes space.
    EXPECT_EQ(kNormalFontBig->getStringWidth(latin1), kNormalFontBig->getStringWidth(mended));
    EXPECT_GT(kNormalFontBig->getStringWidth(latin1), kNormalFontBig->getStringWidth("Caf"));
    // A font name that is no UTF-8 falls back like any unknown name.
    SharedPointer<CFontDesc> oddFont = makeOwned<CFontDesc>("Ari\xE1l", 14);
    EXPECT_GT(oddFont->getStringWidth("Analyze"), 30);

    // Draws the string twice: in the top half with the default font and in the bottom half with
    // the oddly named font. It then draws a red square and measures again, so broken state after
    // the bad text would show in the square or in the width.
    auto rendered = [&](const char* first) {
        return renderBitmapOffscreen(CPoint(120, 40), 1.0, [&](CDrawContext& c) {
            c.setFont(kNormalFontBig);
            c.setFontColor(kWhiteCColor);
            c.drawString(first, CRect(0, 0, 60, 20), kLeftText);
            c.setFont(oddFont);
            c.drawString(first, CRect(0, 20, 60, 40), kLeftText);
            // Everything drawn afterwards still shows.
            c.setFillColor(CColor(255, 0, 0, 255));
            c.drawRect(CRect(100, 10, 110, 20), kDrawFilled);
            c.setFont(kNormalFontBig);
            EXPECT_GT(c.getStringWidth("Analyze"), 30);
        });
    };
    // (104,14) lies inside the red square drawn after the text.
    auto bad = rendered(latin1);
    EXPECT_EQ(pixel(bad, 104, 14), CColor(255, 0, 0, 255));
    auto good = rendered(mended);
    // The two renderings must match pixel for pixel; ASSERT stops at the first difference and
    // prints its x,y.
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 120; ++x)
            ASSERT_EQ(pixel(bad, x, y), pixel(good, x, y)) << x << "," << y;
    // Counts inked pixels in the 60×20 area where the first string was drawn.
    int inked = 0;
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 60; ++x)
            inked += pixel(bad, x, y).alpha > 128;
    EXPECT_GT(inked, 20) << "the text itself is drawn";
    EXPECT_GT(kNormalFontBig->getStringWidth("Analyze"), 30) << "measuring on this thread still works";
}

TEST(CDrawContextAlpha, GlobalAlphaScalesFills)
{
    auto bitmap = renderBitmapOffscreen(CPoint(4, 4), 1.0, [](CDrawContext& c) {
        // A fill of opaque white at global alpha 0.5 gives alpha 0.5 × 255 = 127.5, so 128 ± 1
        // accepts either rounding.
        c.setGlobalAlpha(0.5f);
        c.setFillColor(CColor(255, 255, 255, 255));
        c.drawRect(CRect(0, 0, 4, 4), kDrawFilled);
    });
    EXPECT_NEAR(pixel(bitmap, 1, 1).alpha, 128, 1);
}

} // namespace

/*
 * Tests the image preview view, which preview_fixture's build(width, height) places inside a
 * scroll view. The fixture provides preview, scroll, root and a host whose working_profile flag
 * turns conversion on or off and whose conversions counter counts colour conversions. Each test
 * stores an image with setImage, builds the background bitmap with updateBitmap, and reads the
 * bitmap's pixels or renders the scroll view. The tests cover the first fit zoom, bitmap
 * orientation and opacity, conversion counting and switching, hidden views, a missing component or
 * empty image, copies and the final rendering.
 */
#include "CQVImagePreview.h"

#include <gtest/gtest.h>

#include "offscreen_render.h"
#include "preview_fixture.h"
#include "view_hiding.h"
#include "vstgui/lib/cbitmap.h"

namespace {

using namespace VSTGUI;
using widgets_test::pixel;
using widgets_test::rgba;

// Adds bitmap_pixel to the fixture, which reads one pixel of the preview's current background
// bitmap as 8-bit channels.
class CQVImagePreviewTest : public widgets_test::preview_fixture {
protected:
    // The background bitmap's pixel (x, y), unpremultiplied.
    rgba bitmap_pixel(int x, int y)
    {
        auto access = owned(CBitmapPixelAccess::create(preview->getBackground(), true));
        // A missing background, for example when no bitmap has been built, fails the test here and
        // returns an empty rgba, so the access pointer is never dereferenced.
        EXPECT_TRUE(access);
        if (!access)
            return {};
        access->setPosition(x, y);
        CColor c;
        access->getColor(c);
        return {c.red, c.green, c.blue, c.alpha};
    }
};

TEST_F(CQVImagePreviewTest, FirstImageFitsAtNinetyOnePercentLaterImagesKeepTheZoom)
{
    build(800, 600);
    qv1::image picture;
    widgets_test::gradient_image(picture, 1600, 900);
    preview->setImage(picture);
    // Fit zoom is 0.91 × min(800 / 1600, 600 / 900) = 0.91 × 0.5 = 0.455.
    EXPECT_DOUBLE_EQ(scroll->getZoom(), 0.91 * 0.5);
    const CRect shown = preview->getViewSize();
    // 1600 × 0.455 = 728 and 900 × 0.455 = 409.5, so the left is (800 - 728) / 2 = 36 and the top
    // is (600 - 409.5) / 2 = 95.25.
    EXPECT_DOUBLE_EQ(shown.getWidth(), 728);
    EXPECT_DOUBLE_EQ(shown.getHeight(), 409.5);
    EXPECT_DOUBLE_EQ(shown.left, 36) << "centred";
    EXPECT_DOUBLE_EQ(shown.top, 95.25);
    // setImage only marks the bitmap outdated; updateBitmap builds it later.
    EXPECT_TRUE(preview->isBitmapOutdated());

    qv1::image other;
    widgets_test::gradient_image(other, 400, 400);
    preview->setImage(other);
    // The second image keeps the zoom of 0.455, and the content size follows the new image's
    // pixels.
    EXPECT_DOUBLE_EQ(scroll->getZoom(), 0.455);
    EXPECT_EQ(preview->getContentSize(), CRect(0, 0, 400, 400));
}

TEST_F(CQVImagePreviewTest, BitmapHoldsTheImageOpaqueAndTheRightWayUp)
{
    build(400, 300);
    // Without a working profile nothing is converted, so the bitmap holds the raw gradient values.
    host->working_profile = false;
    qv1::image picture;
    widgets_test::gradient_image(picture, 5, 3, true);
    preview->setImage(picture);
    preview->updateBitmap();
    ASSERT_TRUE(preview->getBackground());
    const CPoint pixels = preview->getBackground()->getPlatformBitmap()->getSize();
    // The platform bitmap has the image's own pixel dimensions, not the zoomed ones.
    EXPECT_EQ(pixels, CPoint(5, 3));
    // Logical row 0 (green 0) first, although it is stored last.
    EXPECT_EQ(bitmap_pixel(0, 0), (rgba{0, 0, 63, 255}));
    // Red rises across the row to 255 at x 4, blue stays 63 and alpha is 255, so the bitmap is
    // opaque.
    EXPECT_EQ(bitmap_pixel(4, 0), (rgba{255, 0, 63, 255}));
    EXPECT_EQ(bitmap_pixel(2, 2), (rgba{127, 255, 63, 255}));
    // The logical size is the view's: image size times the zoom.
    EXPECT_NEAR(preview->getBackground()->getWidth(), preview->getWidth(), 1e-9);
}

TEST_F(CQVImagePreviewTest, RebuildsOnceAndConvertsTheStoredCopyOnce)
{
    build(400, 300);
    qv1::image picture;
    widgets_test::solid_image(picture, 4, 4, 0.2f, 0.4f, 0.6f);
    preview->setImage(picture);
    preview->updateBitmap();
    CBitmap* first = preview->getBackground();
    ASSERT_TRUE(first);
    // A second update with nothing changed must keep the same bitmap object and convert nothing
    // again.
    preview->updateBitmap();
    EXPECT_EQ(preview->getBackground(), first);
    EXPECT_EQ(host->conversions, 1);
    // 0.2 × 255 = 51, and the host profile turns red into 255 - 51 = 204; green 102 and blue 153
    // are 0.4 and 0.6 unchanged.
    EXPECT_EQ(bitmap_pixel(1, 1), (rgba{204, 102, 153, 255})) << "red inverted by the monitor profile";
    // The conversion runs on the view's stored copy, so the caller's buffer still holds 0.2.
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(picture.data)[1], 0.2f) << "the caller's image is untouched";
}

TEST_F(CQVImagePreviewTest, SwitchingConversionWaitsForTheNextImage)
{
    build(400, 300);
    qv1::image picture;
    widgets_test::solid_image(picture, 4, 4, 0.2f, 0.4f, 0.6f);
    preview->setImage(picture);
    preview->updateBitmap();
    preview->setColorConversionEnabled(false);
    // Switching conversion does not mark the bitmap outdated; the built bitmap keeps its converted
    // 204.
    EXPECT_FALSE(preview->isBitmapOutdated());
    EXPECT_EQ(bitmap_pixel(0, 0).r, 204);
    preview->setImage(picture);
    preview->updateBitmap();
    // After the next image the red is the unconverted 51, and the count of conversions stays 1.
    EXPECT_EQ(bitmap_pixel(0, 0).r, 51);
    EXPECT_EQ(host->conversions, 1);

    // Without a working profile nothing is converted either.
    preview->setColorConversionEnabled(true);
    host->working_profile = false;
    preview->setImage(picture);
    preview->updateBitmap();
    // With conversion on but no working profile, the next image is not converted, so the count
    // stays 1.
    EXPECT_EQ(host->conversions, 1);
}

// A view the user cannot see, hidden or fully transparent, builds no bitmap.
TEST_F(CQVImagePreviewTest, AnImageStoredWhileHiddenWaitsForTheNextOne)
{
    // Each way of hiding a view from view_hidings is tried on a freshly built fixture.
    for (const auto& c : widgets_test::view_hidings) {
        SCOPED_TRACE(c.what);
        build(400, 300);
        qv1::image picture;
        widgets_test::solid_image(picture, 4, 4, 1, 1, 1);
        c.hide(preview);
        preview->setImage(picture);
        preview->updateBitmap();
        EXPECT_FALSE(preview->getBackground());
        c.show(preview);
        preview->updateBitmap();
        // Showing the view again does not build a bitmap from the image stored while it was
        // hidden.
        EXPECT_FALSE(preview->getBackground());
        preview->setImage(picture);
        preview->updateBitmap();
        EXPECT_TRUE(preview->getBackground());
    }
}

TEST_F(CQVImagePreviewTest, NothingIsShownWithoutTheComponentOrWithoutPixels)
{
    build(400, 300);
    qv1::image picture;
    widgets_test::solid_image(picture, 4, 4, 1, 1, 1);
    auto gone = std::make_shared<qv1::ccomponent_v1>();
    auto orphan = makeOwned<widgets_test::preview_view>(CRect(0, 0, 100, 100), gone);
    // The test drops its reference to the component before the view is used; the view then shows
    // nothing.
    gone.reset();
    orphan->setImage(picture);
    orphan->updateBitmap();
    EXPECT_FALSE(orphan->getBackground());

    qv1::image empty;
    preview->setImage(empty);
    // The empty image leaves the fixture's zoom at 0.
    EXPECT_DOUBLE_EQ(scroll->getZoom(), 0.0) << "an image without pixels sets no zoom";
    preview->updateBitmap();
    EXPECT_FALSE(preview->getBackground());
}

TEST_F(CQVImagePreviewTest, AComponentWithoutHostShowsTheImageUnconverted)
{
    build(400, 300);
    auto bare = std::make_shared<qv1::ccomponent_v1>();
    // root takes the view once it is added, so the test does not delete it.
    auto* lone = new widgets_test::preview_view(CRect(0, 0, 100, 100), bare);
    root->addView(lone);
    qv1::image picture;
    widgets_test::solid_image(picture, 2, 2, 0.2f, 0.4f, 0.6f);
    lone->setImage(picture);
    lone->updateBitmap();
    ASSERT_TRUE(lone->getBackground());
    auto access = owned(CBitmapPixelAccess::create(lone->getBackground(), true));
    CColor c;
    access->getColor(c);
    // 51 is 0.2 × 255: with no host, no conversion happens.
    EXPECT_EQ(c.red, 51);
}

TEST_F(CQVImagePreviewTest, ACopyOwnsItsOwnImage)
{
    build(400, 300);
    qv1::image picture;
    widgets_test::solid_image(picture, 4, 4, 1, 0, 0);
    preview->setImage(picture);
    // newCopy returns a new view that owned() releases; the copy must hold its own image buffer,
    // not the original's pointer.
    auto copy = owned(static_cast<widgets_test::preview_view*>(preview->newCopy()));
    ASSERT_TRUE(copy->getImage().data);
    EXPECT_NE(copy->getImage().data, preview->getImage().data);
    EXPECT_EQ(copy->getContentSize(), preview->getContentSize());
}

TEST_F(CQVImagePreviewTest, RendersTheImageCentredOnBlack)
{
    build(400, 300);
    host->working_profile = false;
    qv1::image picture;
    widgets_test::gradient_image(picture, 160, 90);
    preview->setImage(picture);
    preview->updateBitmap();
    auto image = widgets_test::render(scroll, 400, 300);
    EXPECT_TRUE(widgets_test::matches_reference(image, "preview_fit"));
    // 160 × 90 at 0.91 × 2.5: 364 × 204.75, centred.
    EXPECT_EQ(pixel(image, 10, 150), (rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 200, 10), (rgba{0, 0, 0, 255}));
    const rgba centre = pixel(image, 200, 150);
    EXPECT_NEAR(centre.r, 127, 4);
    EXPECT_NEAR(centre.g, 127, 4);
    EXPECT_EQ(centre.b, 63);
    // (20, 49) lies just inside the image's top-left corner, where the gradient is darkest.
    const rgba top_left = pixel(image, 20, 49);
    EXPECT_LT(top_left.r, 6);
    EXPECT_LT(top_left.g, 6);
}

} // namespace

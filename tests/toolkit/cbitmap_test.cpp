/*
 * Tests bitmap loading, drawing, nine-part tiling and offscreen contexts. The drawing goes through
 * renderBitmapOffscreen, and pixel reads the results back one colour at a time. A fixture points
 * the resource path at a fresh temporary folder and writes two-colour PNGs with cairo. Loading by
 * name, scale factors and rejected names can then be checked against known pixels.
 */
#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <random>

using namespace VSTGUI;

namespace {

// A resource folder of its own, with PNGs drawn here.
class ResourceFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A random suffix keeps parallel or leftover runs from sharing a folder.
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("toolkit-bitmap-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        setResourcePath(dir.string());
    }
    void TearDown() override
    {
        // The resource path is reset before the folder is deleted, so no later test looks in a
        // removed folder.
        setResourcePath("");
        std::filesystem::remove_all(dir);
    }
    // w × h pixels; the left half red, the right half opaque blue; rgb24 when asked.
    void writePng(const std::string& name, int w, int h, bool rgb24 = false)
    {
        // The left half is filled red and the right half blue, both opaque. The rgb24 form checks
        // that an alpha-less PNG still loads as ARGB32.
        cairo_surface_t* s = cairo_image_surface_create(rgb24 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgba(cr, 1, 0, 0, 1);
        cairo_rectangle(cr, 0, 0, w / 2.0, h);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0, 0, 1, 1);
        cairo_rectangle(cr, w / 2.0, 0, w / 2.0, h);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(s, (dir / name).c_str());
        cairo_surface_destroy(s);
    }
    std::filesystem::path dir;
};

// Returns a default CColor if no access can be made or the point is outside the bitmap. The access
// goes out of scope on return, which unlocks the bitmap for the next read.
CColor pixel(CBitmap* bitmap, uint32_t x, uint32_t y)
{
    auto access = owned(CBitmapPixelAccess::create(bitmap));
    CColor c;
    if (access && access->setPosition(x, y))
        access->getColor(c);
    return c;
}

TEST_F(ResourceFolder, LoadsByNameAndScaleFactorHalvesTheLogicalSize)
{
    writePng("save.png", 40, 40);
    writePng("step_back.png", 40, 40, true);
    auto save = makeOwned<CBitmap>(CResourceDescription("save.png"));
    ASSERT_TRUE(save->isLoaded());
    // A 40 px bitmap at scale 2 reports 20 logical pixels, 40 / 2.
    save->getPlatformBitmap()->setScaleFactor(2);
    EXPECT_EQ(save->getSize(), CPoint(20, 20));
    auto step = makeOwned<CBitmap>(CResourceDescription("step_back.png"));
    ASSERT_TRUE(step->isLoaded());
    EXPECT_EQ(step->getSize(), CPoint(40, 40));
    EXPECT_EQ(pixel(step, 35, 5), CColor(0, 0, 255, 255));  // converted to ARGB32

    // Each of these must fail to load: an absent file, a path out of the folder, an absolute path
    // and an empty name. A failed load reports width 0.
    for (const char* missing : {"nothing.png", "../save.png", "/etc/passwd", ""}) {
        auto b = makeOwned<CBitmap>(CResourceDescription(missing));
        EXPECT_FALSE(b->isLoaded()) << missing;
        EXPECT_EQ(b->getWidth(), 0);
    }
}

// The 40×20 pixels at scale 2 fill the 20×10 logical rect. Red shows at x 2 and blue at x 17, and
// the area beyond x 20 stays empty.
TEST_F(ResourceFolder, DoubleResolutionBitmapDrawsAtHalfItsPixelSize)
{
    writePng("icon.png", 40, 20);
    auto icon = makeOwned<CBitmap>(CResourceDescription("icon.png"));
    icon->getPlatformBitmap()->setScaleFactor(2);
    auto bitmap = renderBitmapOffscreen(CPoint(40, 20), 1.0, [&](CDrawContext& context) {
        icon->draw(&context, CRect(0, 0, 20, 10));
    });
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(pixel(bitmap, 2, 2), CColor(255, 0, 0, 255));
    EXPECT_EQ(pixel(bitmap, 17, 8), CColor(0, 0, 255, 255));
    EXPECT_EQ(pixel(bitmap, 25, 5).alpha, 0);  // nothing beyond the logical 20 × 10
}

// A 10×10 source, white left of x 5 and green from x 5. Drawing it with offset (5, 0) into a 5 px
// rect shows only green, and x 5–10 of the result stays empty. The second copy, at alpha 0.5,
// reads back premultiplied: about 128 in both alpha and red.
TEST(CBitmapDrawing, OffsetAndAlphaAndClipToTheDestination)
{
    auto source = makeOwned<CBitmap>(CPoint(10, 10), 1.0);
    {
        auto access = owned(CBitmapPixelAccess::create(source));
        ASSERT_TRUE(access);
        EXPECT_EQ(access->getPixelFormat(), IPlatformBitmapPixelAccess::kBGRA);
        do {
            access->setColor(access->getX() < 5 ? CColor(255, 255, 255, 255) : CColor(0, 255, 0, 255));
        } while (++(*access));
        // Locked: a second access is refused until this one is released.
        EXPECT_EQ(CBitmapPixelAccess::create(source), nullptr);
    }
    auto result = renderBitmapOffscreen(CPoint(20, 10), 1.0, [&](CDrawContext& context) {
        // Source point (5, 0) lands at (0, 0): only the green half shows, 5 px wide.
        source->draw(&context, CRect(0, 0, 5, 10), CPoint(5, 0));
        source->draw(&context, CRect(10, 0, 20, 10), CPoint(0, 0), 0.5f);
    });
    EXPECT_EQ(pixel(result, 2, 5), CColor(0, 255, 0, 255));
    EXPECT_EQ(pixel(result, 7, 5).alpha, 0);
    const CColor half = pixel(result, 12, 5);  // premultiplied white at alpha 0.5
    EXPECT_NEAR(half.alpha, 128, 1);
    EXPECT_NEAR(half.red, 128, 1);
}

// The 3-px insets split 9×9 into corners, edges and a centre. At 40×30 the corners keep their 3 px
// in each corner, while the edges and the centre fill the span between them, as the samples at 20
// and at (36, 26) show.
TEST(CNinePartTiledBitmap, CornersStayAndTheMiddleIsTiled)
{
    // 9 × 9 source: 3 px corners in red, edges green, centre blue.
    auto pb = IPlatformBitmap::create(CPoint(9, 9));
    ASSERT_TRUE(pb);
    {
        auto src = makeOwned<CBitmap>(pb);
        auto access = owned(CBitmapPixelAccess::create(src));
        do {
            const bool edgeX = access->getX() < 3 || access->getX() >= 6;
            const bool edgeY = access->getY() < 3 || access->getY() >= 6;
            access->setColor(edgeX && edgeY ? CColor(255, 0, 0, 255)
                             : edgeX || edgeY ? CColor(0, 255, 0, 255)
                                              : CColor(0, 0, 255, 255));
        } while (++(*access));
    }
    auto nine = makeOwned<CNinePartTiledBitmap>(pb, CNinePartTiledDescription(3, 3, 3, 3));
    auto result = renderBitmapOffscreen(CPoint(40, 30), 1.0, [&](CDrawContext& context) {
        nine->draw(&context, CRect(0, 0, 40, 30));
    });
    EXPECT_EQ(pixel(result, 1, 1), CColor(255, 0, 0, 255));
    EXPECT_EQ(pixel(result, 38, 28), CColor(255, 0, 0, 255));
    EXPECT_EQ(pixel(result, 20, 1), CColor(0, 255, 0, 255));
    EXPECT_EQ(pixel(result, 1, 15), CColor(0, 255, 0, 255));
    EXPECT_EQ(pixel(result, 20, 15), CColor(0, 0, 255, 255));
    EXPECT_EQ(pixel(result, 36, 26), CColor(0, 0, 255, 255));
}

// Sizes with a zero or fractional side are refused. Scale 2 doubles the pixel size, 30×20 to
// 60×40, while the logical size stays 30×20.
TEST(COffscreenContext, RefusesEmptySizesAndScalesPixels)
{
    EXPECT_EQ(COffscreenContext::create(CPoint(0, 10)), nullptr);
    EXPECT_EQ(COffscreenContext::create(CPoint(10, 0.5)), nullptr);
    auto context = COffscreenContext::create(CPoint(30, 20), 2.0);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->getBitmap()->getPlatformBitmap()->getSize(), CPoint(60, 40));
    EXPECT_EQ(context->getBitmap()->getSize(), CPoint(30, 20));
}

} // namespace

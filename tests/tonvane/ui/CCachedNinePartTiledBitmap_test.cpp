/*
 * Checks that the caching wrapper around a nine-part bitmap tiles once for each prepared size,
 * reuses that rendering when drawn at exactly that size, and tiles directly otherwise. A counting
 * source records every tiling pass, so each test reads source->draws to tell a cached draw from a
 * direct one. SetUp loads panel_first.png, wraps it, and makes a frame that is never opened and is
 * only handed to cacheRendering.
 */
#include "CCachedNinePartTiledBitmap.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "reference_image.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/coffscreencontext.h"

namespace {

using namespace VSTGUI;

// Counts how often the nine parts are tiled.
class counting_source : public CNinePartTiledBitmap {
public:
    using CNinePartTiledBitmap::CNinePartTiledBitmap;
    // Every tiling pass, whether made while caching or while drawing directly, goes through here
    // and is counted before the base tiling runs.
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset, float alpha) override
    {
        ++draws;
        CNinePartTiledBitmap::draw(context, rect, offset, alpha);
    }
    int draws = 0;
};

class CachedPanel : public testing::Test {
protected:
    void SetUp() override
    {
        setResourcePath(TONVANE_RESOURCE_DIR);
        auto plain = makeOwned<CBitmap>(CResourceDescription("panel_first.png"));
        ASSERT_TRUE(plain->isLoaded());
        // Insets of 3 on every side; the raw new starts the source with one reference, which the
        // forget below gives up.
        source = new counting_source(shared(plain->getPlatformBitmap()), CNinePartTiledDescription(3, 3, 3, 3));
        cached = makeOwned<qv1::CCachedNinePartTiledBitmap>(source);
        source->forget();  // the wrapper keeps it alive
        frame = makeOwned<CFrame>(CRect(0, 0, 600, 800), nullptr);
    }

    // Draws the cached bitmap into a fresh w x h image.
    SharedPointer<CBitmap> draw_at(double w, double h)
    {
        return renderBitmapOffscreen(CPoint(w, h), 1.0,
                                     [&](CDrawContext& c) { cached->draw(&c, CRect(0, 0, w, h), CPoint(0, 0), 1.f); });
    }

    counting_source* source = nullptr;
    SharedPointer<qv1::CCachedNinePartTiledBitmap> cached;
    SharedPointer<CFrame> frame;
};

TEST_F(CachedPanel, RendersOncePerSizeAndDrawsTheRendering)
{
    // A second request for the same size must not tile again, so only one draw is counted after
    // both calls.
    cached->cacheRendering(frame, 482, 760);
    cached->cacheRendering(frame, 482, 760);
    EXPECT_EQ(source->draws, 1);
    const auto drawn = draw_at(482, 760);
    EXPECT_EQ(source->draws, 1);
    EXPECT_TRUE(test_images::matches_reference(
        drawn, std::filesystem::path(TONVANE_UI_REFERENCE_DIR) / "panel_first_482x760.png"));

    // A different size is a separate rendering and costs another tiling pass.
    cached->cacheRendering(frame, 494, 32);
    EXPECT_EQ(source->draws, 2);
}

TEST_F(CachedPanel, AnUnpreparedSizeIsTiledDirectly)
{
    cached->cacheRendering(frame, 482, 760);
    const int before = source->draws;
    // 761 is one point off the prepared 760, so the draw falls back to tiling and still produces
    // an image of the requested height.
    const auto drawn = draw_at(482, 761);
    EXPECT_EQ(source->draws, before + 1);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->getHeight(), 761);
}

TEST_F(CachedPanel, NothingIsCachedWithoutFrameOrBelowOnePoint)
{
    // A null frame, a width of 0.5 and a height of 0 each leave nothing cached and make no tiling
    // pass.
    cached->cacheRendering(nullptr, 100, 100);
    cached->cacheRendering(frame, 0.5, 100);
    cached->cacheRendering(frame, 100, 0);
    EXPECT_EQ(source->draws, 0);
    draw_at(100, 100);
    EXPECT_EQ(source->draws, 1);  // the direct tiling, not a cached copy
}

} // namespace

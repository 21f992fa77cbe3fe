/*
 * Loads each bundled image through CQVBitmap with its resolution factor. It checks that the
 * reported size is the logical one, while the platform bitmap holds factor times as many pixels. A
 * missing resource must leave an unloaded, zero-width bitmap. The cases are parameterised, so each
 * file runs as its own test.
 */
#include "CQVBitmap.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct artwork_case {
    const char* name;
    double factor;
    double width, height;  // logical
};

// Prints a case as its file name in gtest's messages instead of as raw struct bytes.
std::ostream& operator<<(std::ostream& out, const artwork_case& c)
{
    return out << c.name;
}

class Artwork : public testing::TestWithParam<artwork_case> {
protected:
    void SetUp() override { VSTGUI::setResourcePath(TONVANE_RESOURCE_DIR); }
};

TEST_P(Artwork, LoadsAtItsLogicalSize)
{
    const auto& c = GetParam();
    auto bitmap = VSTGUI::makeOwned<qv1::CQVBitmap>(VSTGUI::CResourceDescription(c.name), c.factor);
    ASSERT_TRUE(bitmap->isLoaded());
    // The factor must reach the platform bitmap unchanged; for slider_handle.png, 14 logical
    // points at factor 2 means 28 pixels across.
    EXPECT_EQ(bitmap->getPlatformBitmap()->getScaleFactor(), c.factor);
    EXPECT_EQ(bitmap->getWidth(), c.width);
    EXPECT_EQ(bitmap->getHeight(), c.height);
    // Pixels are the logical size times the factor.
    EXPECT_EQ(bitmap->getPlatformBitmap()->getSize().x, c.width * c.factor);
}

// Every bitmap the editor loads with a resolution factor. Icon sheets hold
// 2 x 2 cells of 16 x 16 points (the LUT export icon's cells are 36 x 16).
INSTANTIATE_TEST_SUITE_P(
    Bundle, Artwork,
    testing::Values(artwork_case{"slider_handle.png", 2, 14, 14}, artwork_case{"histogram_check.png", 2, 16, 16},
                    artwork_case{"logo_small.png", 2, 100, 20}, artwork_case{"help.png", 2, 32, 32},
                    artwork_case{"preset_menu.png", 2, 160, 22}, artwork_case{"preset_menu_clicked.png", 2, 160, 22},
                    artwork_case{"save.png", 2, 32, 32}, artwork_case{"delete.png", 2, 32, 32},
                    artwork_case{"delete_disabled.png", 2, 32, 32}, artwork_case{"lut_export.png", 2, 72, 32},
                    artwork_case{"step_back.png", 1, 32, 32}, artwork_case{"step_forward.png", 1, 32, 32},
                    artwork_case{"close.png", 2, 32, 32}, artwork_case{"reset.png", 2, 32, 32},
                    artwork_case{"bypass.png", 2, 32, 32}));

TEST(CQVBitmapMissing, StaysEmpty)
{
    VSTGUI::setResourcePath(TONVANE_RESOURCE_DIR);
    // A factor is given, but with no file found nothing is loaded and the width stays 0.
    auto bitmap = VSTGUI::makeOwned<qv1::CQVBitmap>(VSTGUI::CResourceDescription("no_such.png"), 2);
    EXPECT_FALSE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 0);
}

} // namespace

// The shared reference comparison: every image suite leans on it, so a
// comparer that passes too easily would hide every drawing fault.

#include "reference_image.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using surface_ptr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// 10x10 opaque grey, with the first `changed` pixels (row by row) lighter by `by`.
surface_ptr grey(int changed = 0, int by = 0, int width = 10, cairo_format_t format = CAIRO_FORMAT_ARGB32)
{
    surface_ptr s(cairo_image_surface_create(format, width, 10), cairo_surface_destroy);
    // cairo wants a flush before its pixel buffer is written directly and mark_dirty after it, so
    // nothing cairo keeps about the surface goes stale.
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    // Pixel i sits at row i / width and column i % width, four bytes each, found through the
    // stride since a row may be padded; with width 10, i = 23 is row 2, column 3.
    for (int i = 0; i < width * 10; ++i) {
        // Grey 100 plus by, so by 155 reaches 255, the top of a channel; the word written is
        // opaque alpha with the same value in red, green and blue.
        const std::uint32_t v = 100 + (i < changed ? by : 0);
        *reinterpret_cast<std::uint32_t*>(data + (i / width) * stride + (i % width) * 4) =
            0xff000000u | v << 16 | v << 8 | v;
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

// Each test gets a temporary folder of its own holding grey.png, the unchanged 10x10 grey, as its
// reference.
class reference_image : public testing::Test {
protected:
    void SetUp() override
    {
        // Cleared so an update setting left in the caller's environment cannot turn every
        // comparison into a pass that rewrites the reference.
        unsetenv("TONVANE_UPDATE_REFERENCES");
        std::string pattern = (fs::temp_directory_path() / "tonvane-references-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of pattern in place, so pattern then names the folder it
        // created.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        reference = dir / "grey.png";
        ASSERT_EQ(cairo_surface_write_to_png(grey().get(), reference.c_str()), CAIRO_STATUS_SUCCESS);
    }
    void TearDown() override
    {
        unsetenv("TONVANE_UPDATE_REFERENCES");
        fs::remove_all(dir);
        // Also removes the folder where failing renders of this reference were saved, so one
        // test's saved render never outlives it.
        fs::remove_all(test_images::actual_path(reference).parent_path());
    }
    fs::path dir, reference;
};

TEST_F(reference_image, ToleranceAndFailingFractionAreLimitsNotExclusions)
{
    // With failing_fraction 0.02 on 100 pixels, up to 2 pixels may fail, and a pixel fails only
    // when a channel differs by more than 8.
    struct change {
        int pixels, by;
        bool matches;
    } const changes[] = {
        {0, 0, true},
        {100, 8, true},   // every pixel at the channel tolerance
        {2, 9, true},     // 2 % beyond it, 2 % allowed
        {3, 9, false},    // one pixel too many
        {1, 155, true},   // however far off, one pixel is within the fraction
    };
    for (const auto& c : changes) {
        auto result = test_images::matches_reference(grey(c.pixels, c.by).get(), reference,
                                                     {.channel = 8, .failing_fraction = 0.02});
        EXPECT_EQ(static_cast<bool>(result), c.matches) << c.pixels << " pixels by " << c.by << ": " << result.message();
    }
}

TEST_F(reference_image, FailureNamesTheDifferenceAndKeepsTheRender)
{
    // The default tolerance allows 0.5 % of 100 pixels, less than one pixel, so 5 pixels off by 30
    // must fail.
    auto result = test_images::matches_reference(grey(5, 30).get(), reference);
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("5 of 100 pixels"), std::string::npos) << message;
    EXPECT_NE(message.find("largest difference 30"), std::string::npos) << message;
    const fs::path actual = test_images::actual_path(reference);
    EXPECT_NE(message.find(actual.string()), std::string::npos) << message;
    // The saved render, read back as a reference, matches the render it came from, so it was kept
    // as drawn.
    EXPECT_TRUE(test_images::matches_reference(grey(5, 30).get(), actual));
}

TEST_F(reference_image, MissingReferenceOrOtherSizeFails)
{
    auto missing = test_images::matches_reference(grey().get(), dir / "none.png");
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("no reference"), std::string::npos) << missing.message();

    auto wider = test_images::matches_reference(grey(0, 0, 11).get(), reference);
    EXPECT_FALSE(wider);
    EXPECT_NE(std::string(wider.message()).find("11x10"), std::string::npos) << wider.message();
    // Null renders of either kind fail instead of being read.
    EXPECT_FALSE(test_images::matches_reference(static_cast<_cairo_surface*>(nullptr), reference));
    EXPECT_FALSE(test_images::matches_reference(static_cast<VSTGUI::CBitmap*>(nullptr), reference));
}

TEST_F(reference_image, ReferenceWithoutAlphaMatchesAnOpaqueRender)
{
    const fs::path rgb = dir / "rgb.png";
    ASSERT_EQ(cairo_surface_write_to_png(grey(0, 0, 10, CAIRO_FORMAT_RGB24).get(), rgb.c_str()), CAIRO_STATUS_SUCCESS);
    // An RGB24 reference carries no alpha; the opaque ARGB32 grey still matches it, while every
    // pixel off by 20, beyond 8, does not.
    EXPECT_TRUE(test_images::matches_reference(grey().get(), rgb));
    EXPECT_FALSE(test_images::matches_reference(grey(100, 20).get(), rgb));
}

TEST_F(reference_image, UpdateWritesTheReferenceOnlyWhenAskedWithOne)
{
    const fs::path fresh = dir / "fresh.png";
    setenv("TONVANE_UPDATE_REFERENCES", "0", 1);
    // Only the value 1 turns writing on: with 0 the missing reference fails and stays missing.
    EXPECT_FALSE(test_images::matches_reference(grey().get(), fresh));
    EXPECT_FALSE(fs::exists(fresh));

    setenv("TONVANE_UPDATE_REFERENCES", "1", 1);
    // With 1 the mismatching render passes and becomes the reference, so afterwards it matches and
    // the old grey, now 50 away, does not.
    EXPECT_TRUE(test_images::matches_reference(grey(100, 50).get(), reference));
    unsetenv("TONVANE_UPDATE_REFERENCES");
    EXPECT_TRUE(test_images::matches_reference(grey(100, 50).get(), reference));
    EXPECT_FALSE(test_images::matches_reference(grey().get(), reference));
}

} // namespace

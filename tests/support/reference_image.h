#pragma once
// Renders against stored reference PNGs, shared by every suite that keeps
// them. A pixel fails when any channel (premultiplied, 0-255) differs by more
// than the channel tolerance; the image fails when more than the allowed
// fraction of its pixels fail. A failing render is saved under the build's
// actual/ folder so it can be looked at or taken as the new reference. With
// TONVANE_UPDATE_REFERENCES=1 in the environment the reference is written
// instead and the comparison passes.

#include <filesystem>

#include <gtest/gtest.h>

struct _cairo_surface;

namespace VSTGUI {
class CBitmap;
}

namespace test_images {

struct tolerance {
    int channel = 8;
    double failing_fraction = 0.005;
};

testing::AssertionResult matches_reference(_cairo_surface* rendered, const std::filesystem::path& reference,
                                           tolerance allowed = {});
testing::AssertionResult matches_reference(VSTGUI::CBitmap* rendered, const std::filesystem::path& reference,
                                           tolerance allowed = {});

// Where a failing render of reference is saved.
std::filesystem::path actual_path(const std::filesystem::path& reference);

} // namespace test_images

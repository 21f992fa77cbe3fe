#pragma once
// Rendered bitmaps against stored reference PNGs. A pixel fails when one of
// its channels differs by more than channel_threshold; the image fails when
// more than failing_fraction of its pixels fail. TONVANE_UPDATE_REFERENCES=1
// writes the references instead of comparing.

#include <string>

namespace VSTGUI {
class CBitmap;
}

namespace toolbar_test {

struct image_tolerance {
    int channel_threshold = 10;       // of 255: font rasterisers differ slightly
    double failing_fraction = 0.004;  // of all pixels
};

// Empty when the bitmap matches TOOLBAR_REFERENCE_DIR/name; else what differs.
// The rendering is also written next to the test binary for a look.
std::string compare_with_reference(VSTGUI::CBitmap* bitmap, const std::string& name, image_tolerance tolerance = {});

} // namespace toolbar_test

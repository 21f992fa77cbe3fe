#pragma once
// Rendered bitmaps against stored reference PNGs. A pixel fails when any
// channel differs by more than the per-channel threshold; the image fails when
// more than the allowed fraction of pixels fail. Set TONVANE_UPDATE_REFERENCES=1
// to (re)write the references instead.

#include <string>

namespace VSTGUI {
class CBitmap;
}

namespace test_support {

struct image_tolerance {
    int channel_threshold = 8;           // of 255
    double failing_fraction_allowed = 0.005;
};

// Empty when the bitmap matches reference_dir/name; else what differs.
std::string compare_with_reference(VSTGUI::CBitmap* bitmap, const std::string& name,
                                   image_tolerance tolerance = {});

} // namespace test_support

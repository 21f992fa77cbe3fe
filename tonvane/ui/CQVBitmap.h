#pragma once
// A bundle bitmap drawn at a given resolution factor: artwork made at twice
// the size is shown at half its pixel size.

#include "vstgui/lib/cbitmap.h"

namespace qv1 {

class CQVBitmap : public VSTGUI::CBitmap {
public:
    // Loads the resource by name; a missing resource leaves the bitmap empty.
    CQVBitmap(const VSTGUI::CResourceDescription& description, double factor);
};

} // namespace qv1

#pragma once
// Font selection and measuring shared by the font and the draw context.

#include "vstgui/lib/cfont.h"

struct _cairo;

namespace VSTGUI::detail {

struct FontMetrics {
    CCoord width = 0;      // advance of the text, whole pixels
    CCoord capHeight = 0;  // ink height of "M"
    CCoord ascent = 0;
    CCoord descent = 0;
};

void selectFont(_cairo* cr, const CFontDesc& font);
FontMetrics measure(const CFontDesc& font, const char* text);

} // namespace VSTGUI::detail

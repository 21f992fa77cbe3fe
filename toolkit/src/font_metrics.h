#pragma once
// Font selection and measuring shared by the font and the draw context.

#include <string>

#include "vstgui/lib/cfont.h"

struct _cairo;

namespace VSTGUI::detail {

struct FontMetrics {
    CCoord width = 0;      // advance of the text, whole pixels
    CCoord capHeight = 0;  // ink height of "M"
    CCoord ascent = 0;
    CCoord descent = 0;
};

// The text as cairo may take it: well-formed UTF-8, each bad byte shown as the
// replacement character (one bad byte would stop all later drawing on the
// context). Points into storage only when the text had to be mended.
const char* cairoText(const char* text, std::string& storage);
void selectFont(_cairo* cr, const CFontDesc& font);
FontMetrics measure(const CFontDesc& font, const char* text);

} // namespace VSTGUI::detail

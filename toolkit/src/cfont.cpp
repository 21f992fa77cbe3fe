#include "vstgui/lib/cfont.h"

#include "font_metrics.h"

#include <cairo.h>

#include <cmath>

#include "platform/utf8.h"

namespace VSTGUI {

const CFontRef kSystemFont = new CFontDesc("Arial", 12);
const CFontRef kNormalFontVeryBig = new CFontDesc("Arial", 18);
const CFontRef kNormalFontBig = new CFontDesc("Arial", 14);
const CFontRef kNormalFont = new CFontDesc("Arial", 12);
const CFontRef kNormalFontSmall = new CFontDesc("Arial", 11);
const CFontRef kNormalFontSmaller = new CFontDesc("Arial", 10);
const CFontRef kNormalFontVerySmall = new CFontDesc("Arial", 9);
const CFontRef kSymbolFont = new CFontDesc("Symbol", 13);

namespace {
// The module owns one reference to each font above and gives it back when it
// is unloaded (a host closing a plug-in bundle) or the program ends, so that
// no unload leaks them. A view still holding a font keeps it alive until it
// lets go.
struct GlobalFontsRelease {
    ~GlobalFontsRelease()
    {
        for (CFontRef font : {kSystemFont, kNormalFontVeryBig, kNormalFontBig, kNormalFont, kNormalFontSmall,
                              kNormalFontSmaller, kNormalFontVerySmall, kSymbolFont})
            font->forget();
    }
} globalFontsRelease;
} // namespace

CFontDesc::CFontDesc(UTF8StringPtr name, CCoord size, int32_t style) : name(name), size(size), style(style) {}

CFontDesc::CFontDesc(const CFontDesc& font)
    : IReference(), AtomicReferenceCounted(), name(font.name), size(font.size), style(font.style)
{
}

namespace detail {

const char* cairoText(const char* text, std::string& storage)
{
    if (!text)
        return "";
    if (platform::is_valid_utf8(text))
        return text;
    storage = platform::valid_utf8(text);
    return storage.c_str();
}

void selectFont(cairo_t* cr, const CFontDesc& font)
{
    const int32_t style = font.getStyle();
    std::string family;
    cairo_select_font_face(cr, cairoText(font.getName().data(), family),
                           (style & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           (style & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, font.getSize() > 0 ? font.getSize() : 12);
}

// Metrics come from a private 1×1 context so that measuring needs no surface.
// A context that went into an error state answers 0 for everything from then
// on, so it is made anew.
static cairo_t* measuringContext()
{
    thread_local struct Holder {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(surface);
        ~Holder()
        {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    } holder;
    if (cairo_status(holder.cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(holder.cr);
        holder.cr = cairo_create(holder.surface);
    }
    return holder.cr;
}

FontMetrics measure(const CFontDesc& font, const char* text)
{
    cairo_t* cr = measuringContext();
    selectFont(cr, font);
    FontMetrics m;
    cairo_text_extents_t te;
    std::string valid;
    cairo_text_extents(cr, cairoText(text, valid), &te);
    m.width = std::round(te.x_advance);
    cairo_text_extents(cr, "M", &te);
    m.capHeight = te.height;
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    m.ascent = fe.ascent;
    m.descent = fe.descent;
    return m;
}

} // namespace detail

CCoord CFontDesc::getStringWidth(const UTF8String& text) const
{
    return detail::measure(*this, text.data()).width;
}
CCoord CFontDesc::getCapHeight() const
{
    return detail::measure(*this, "").capHeight;
}
CCoord CFontDesc::getAscent() const
{
    return detail::measure(*this, "").ascent;
}
CCoord CFontDesc::getDescent() const
{
    return detail::measure(*this, "").descent;
}

} // namespace VSTGUI

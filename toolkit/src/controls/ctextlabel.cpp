/*
 * Text label that shows a fixed string and shortens it with a two-dot ellipsis at the head or the
 * tail when it is wider than the view minus its horizontal inset. A change of text, truncate mode
 * or view size recomputes the cached truncated string, and getDisplayText prefers that string
 * whenever it is non-empty. When a value-to-string callback is set, value changes rewrite the text
 * through setText.
 */
#include "vstgui/lib/controls/ctextlabel.h"

#include <cmath>

namespace VSTGUI {

CTextLabel::CTextLabel(const CRect& size, UTF8StringPtr txt, CBitmap* background, const int32_t style)
    : CParamDisplay(size, background, style)
{
    // A null text pointer becomes an empty string.
    setText(txt ? txt : "");
}

void CTextLabel::setText(const UTF8String& txt)
{
    // Equal text returns early, so there is no recalculation and no redraw.
    if (text == txt)
        return;
    text = txt;
    calculateTruncatedText();
    setDirty(true);
}

void CTextLabel::setTextTruncateMode(TextTruncateMode mode)
{
    if (textTruncateMode == mode)
        return;
    textTruncateMode = mode;
    calculateTruncatedText();
    setDirty(true);
}

std::string CTextLabel::getDisplayText() const
{
    // truncatedText stays empty when truncation is off, there is no font, or the full text fits.
    return truncatedText.empty() ? text.getString() : truncatedText.getString();
}

void CTextLabel::calculateTruncatedText()
{
    truncatedText = "";
    if (textTruncateMode == kTruncateNone || !fontID || text.empty())
        return;
    // Usable width excludes the inset on both sides.
    const CCoord width = getWidth() - textInset.x * 2;
    if (fontID->getStringWidth(text) <= width)
        return;
    const std::string& s = text.getString();
    const std::string ellipsis = "..";
    // Drop whole UTF-8 characters from one end until it fits.
    for (size_t keep = s.size(); keep > 0; --keep) {
        std::string candidate;
        if (textTruncateMode == kTruncateHead) {
            size_t start = s.size() - keep;
            // Skips continuation bytes (10xxxxxx) forward, so the kept tail starts on a
            // character's lead byte.
            while (start < s.size() && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
                ++start;
            candidate = ellipsis + s.substr(start);
        } else {
            size_t end = keep;
            // Steps back to a lead byte, so the cut never splits a multibyte character.
            while (end > 0 && end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
                --end;
            candidate = s.substr(0, end) + ellipsis;
        }
        if (fontID->getStringWidth(candidate) <= width) {
            truncatedText = candidate;
            return;
        }
    }
    // When no candidate fits, the label shows the ellipsis alone.
    truncatedText = ellipsis;
}

bool CTextLabel::sizeToFit()
{
    if (!fontID)
        return false;
    CRect r = getViewSize();
    // Width comes from the full text, not the truncated one, and is rounded up to whole pixels.
    r.setWidth(std::ceil(fontID->getStringWidth(text) + textInset.x * 2));
    setViewSize(r);
    setMouseableArea(r);
    return true;
}

void CTextLabel::valueChanged()
{
    if (valueToString) {
        char string[256] = {0};
        // The buffer is zero-filled and holds 256 bytes; the text is replaced only when the
        // callback returns true.
        if (valueToString(getValue(), string, this))
            setText(string);
    }
    CParamDisplay::valueChanged();
}

void CTextLabel::setViewSize(const CRect& rect, bool inv)
{
    CParamDisplay::setViewSize(rect, inv);
    // The width has changed, so the truncation is computed again after the base class resizes.
    calculateTruncatedText();
}

} // namespace VSTGUI

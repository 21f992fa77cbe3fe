/*
 * Describes fonts as plain values and declares the shared default fonts. A description is compared
 * purely by its three stored fields, so two separately created objects with the same name, size
 * and style count as the same font.
 */
#pragma once

#include "vstgui/lib/vstguifwd.h"

#include <string>

namespace VSTGUI {

// A font by family name, size in pixels and CTxtFace style bits.
class CFontDesc : public AtomicReferenceCounted {
public:
    // With no arguments the name is empty and both size and style are 0.
    CFontDesc(UTF8StringPtr name = "", CCoord size = 0, int32_t style = 0);
    CFontDesc(const CFontDesc& font);
    ~CFontDesc() override = default;

    const UTF8String& getName() const { return name; }
    CCoord getSize() const { return size; }
    int32_t getStyle() const { return style; }
    // The setters are virtual so a subclass can override them; here they only store the new value.
    virtual void setName(UTF8StringPtr newName) { name = newName; }
    virtual void setSize(CCoord newSize) { size = newSize; }
    virtual void setStyle(int32_t newStyle) { style = newStyle; }

    // Sizes are compared with exact ==, so sizes 12 and 12.0001 make different fonts.
    bool operator==(const CFontDesc& o) const
    {
        return name == o.name && size == o.size && style == o.style;
    }
    bool operator!=(const CFontDesc& o) const { return !(*this == o); }

    // Text metrics of this font (whole pixels for the width).
    CCoord getStringWidth(const UTF8String& text) const;
    CCoord getCapHeight() const;
    CCoord getAscent() const;
    CCoord getDescent() const;

private:
    UTF8String name;
    CCoord size;
    int32_t style;
};

// Declared extern, so every file including this header shares one definition of each font.
extern const CFontRef kSystemFont;
extern const CFontRef kNormalFontVeryBig;
extern const CFontRef kNormalFontBig;
extern const CFontRef kNormalFont;
extern const CFontRef kNormalFontSmall;
extern const CFontRef kNormalFontSmaller;
extern const CFontRef kNormalFontVerySmall;
extern const CFontRef kSymbolFont;

} // namespace VSTGUI

#pragma once

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/crect.h"
#include "vstgui/lib/vstguifwd.h"

#include <string>
#include <vector>

struct _cairo_surface;

namespace VSTGUI {

// A resource by file name (inside the resource folder) or by number
// (bmpNNNNN.png). The name is not copied.
class CResourceDescription {
public:
    enum { kIntegerType = 0, kStringType = 1, kUnknownType = 2 };

    CResourceDescription() = default;
    CResourceDescription(int32_t id) : type(kIntegerType) { u.id = id; }
    CResourceDescription(UTF8StringPtr name) : type(kStringType) { u.name = name; }

    int32_t type = kUnknownType;
    union {
        int32_t id;
        UTF8StringPtr name = nullptr;
    } u;
};

// The folder resources are loaded from; empty means the plug-in bundle's
// resource folder.
void setResourcePath(const std::string& path);
std::string getResourcePath();

class IPlatformBitmapPixelAccess : public AtomicReferenceCounted {
public:
    enum PixelFormat { kARGB = 0, kRGBA, kABGR, kBGRA };

    virtual uint8_t* getAddress() const = 0;
    virtual uint32_t getBytesPerRow() const = 0;
    virtual PixelFormat getPixelFormat() const = 0;
};

// A cairo image surface (ARGB32, premultiplied, native endian) with a scale factor.
class IPlatformBitmap : public AtomicReferenceCounted {
public:
    // A transparent bitmap of size pixels; null when a side is below 1.
    static SharedPointer<IPlatformBitmap> create(const CPoint& pixelSize);
    // Loads a PNG file; null when it cannot be read.
    static SharedPointer<IPlatformBitmap> createFromPath(const std::string& path);
    // Adopts a cairo image surface (takes over the caller's reference).
    static SharedPointer<IPlatformBitmap> createFromSurface(_cairo_surface* surface);

    ~IPlatformBitmap() override;

    CPoint getSize() const;  // pixels
    // Pixel access; always premultiplied here. Null while already locked.
    SharedPointer<IPlatformBitmapPixelAccess> lockPixels(bool alphaPremultiplied);
    void setScaleFactor(double factor) { scaleFactor = factor; }
    double getScaleFactor() const { return scaleFactor; }
    // Writes the bitmap as PNG.
    bool saveAsPNG(const std::string& path) const;

    _cairo_surface* getSurface() const { return surface; }

private:
    explicit IPlatformBitmap(_cairo_surface* surface);
    friend class CairoPixelAccess;
    _cairo_surface* surface;
    double scaleFactor = 1.0;
    bool locked = false;
};

class CBitmap : public CBaseObject {
public:
    CBitmap(const CResourceDescription& desc);
    CBitmap(CCoord width, CCoord height);
    CBitmap(CPoint size, double scaleFactor = 1.);
    CBitmap(const SharedPointer<IPlatformBitmap>& platformBitmap);
    CBitmap();
    ~CBitmap() override = default;

    // Draws the bitmap clipped to rect, its logical point offset at rect's top-left.
    virtual void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0),
                      float alpha = 1.f);

    // Logical size: pixels divided by the first platform bitmap's scale factor.
    CCoord getWidth() const;
    CCoord getHeight() const;
    CPoint getSize() const { return CPoint(getWidth(), getHeight()); }

    const CResourceDescription& getResourceDescription() const { return resourceDesc; }
    bool isLoaded() const { return !bitmaps.empty() && bitmaps.front(); }

    IPlatformBitmap* getPlatformBitmap() const { return bitmaps.empty() ? nullptr : bitmaps.front().get(); }
    void setPlatformBitmap(const SharedPointer<IPlatformBitmap>& bitmap);
    // Adds a variant of another resolution (same logical size, other scale).
    bool addBitmap(const SharedPointer<IPlatformBitmap>& platformBitmap);
    SharedPointer<IPlatformBitmap> getBestPlatformBitmapForScaleFactor(double scaleFactor) const;

protected:
    CResourceDescription resourceDesc;
    std::string resourceName;  // keeps the name alive for resourceDesc
    std::vector<SharedPointer<IPlatformBitmap>> bitmaps;
};

struct CNinePartTiledDescription {
    enum Part { kPartTopLeft, kPartTop, kPartTopRight, kPartLeft, kPartCenter, kPartRight,
                kPartBottomLeft, kPartBottom, kPartBottomRight, kPartCount };

    CNinePartTiledDescription(CCoord left = 0, CCoord top = 0, CCoord right = 0, CCoord bottom = 0)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }
    // The nine rects of r, in Part order.
    void calcRects(const CRect& r, CRect rects[kPartCount]) const;

    CCoord left, top, right, bottom;
};

// Corners stay fixed; the edges and the centre are filled by tiling.
class CNinePartTiledBitmap : public CBitmap {
public:
    CNinePartTiledBitmap(const CResourceDescription& desc, const CNinePartTiledDescription& offsets);
    CNinePartTiledBitmap(const SharedPointer<IPlatformBitmap>& platformBitmap,
                         const CNinePartTiledDescription& offsets);

    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0),
              float alpha = 1.f) override;

    void setPartOffsets(const CNinePartTiledDescription& o) { offsets = o; }
    const CNinePartTiledDescription& getPartOffsets() const { return offsets; }

private:
    CNinePartTiledDescription offsets;
};

// Pixel access in physical pixels of the first platform bitmap; changes reach
// the bitmap when the access is released.
class CBitmapPixelAccess : public AtomicReferenceCounted {
public:
    // Null when the bitmap has no platform bitmap or is locked already.
    static CBitmapPixelAccess* create(CBitmap* bitmap, bool alphaPremultiplied = true);
    ~CBitmapPixelAccess() override;

    bool operator++();
    bool setPosition(uint32_t x, uint32_t y);
    uint32_t getX() const { return x; }
    uint32_t getY() const { return y; }
    void getColor(CColor& c) const;
    void setColor(const CColor& c);
    void getValue(uint32_t& value) const;
    void setValue(uint32_t value);
    uint32_t getBitmapWidth() const { return width; }
    uint32_t getBitmapHeight() const { return height; }
    uint8_t* getAddress() const { return address; }
    uint32_t getBytesPerRow() const { return bytesPerRow; }
    IPlatformBitmapPixelAccess::PixelFormat getPixelFormat() const { return access->getPixelFormat(); }

private:
    CBitmapPixelAccess(CBitmap* bitmap, SharedPointer<IPlatformBitmapPixelAccess> access);
    SharedPointer<CBitmap> bitmap;
    SharedPointer<IPlatformBitmapPixelAccess> access;
    uint8_t* address = nullptr;
    uint8_t* current = nullptr;
    uint32_t bytesPerRow = 0, width = 0, height = 0, x = 0, y = 0;
};

} // namespace VSTGUI

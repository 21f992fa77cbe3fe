/*
 * Bitmaps backed by cairo ARGB32 image surfaces. IPlatformBitmap owns one surface and destroys it
 * when released. CBitmap keeps a list of platform bitmaps for one logical size at different scale
 * factors and, when drawing, picks the one whose scale is nearest the context's effective scale.
 * CNinePartTiledBitmap cuts source and destination into matching 3×3 grids and tiles each source
 * part over its destination part. CBitmapPixelAccess locks a platform bitmap through
 * CairoPixelAccess and walks its pixels as 4-byte words, row by row, using the surface stride.
 */
#include "vstgui/lib/cbitmap.h"

#include "vstgui/lib/cdrawcontext.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>

namespace VSTGUI {

// ---- platform bitmap ----

IPlatformBitmap::IPlatformBitmap(_cairo_surface* s) : surface(s) {}

// The wrapper owns the surface it was given, so releasing the last reference destroys the surface.
IPlatformBitmap::~IPlatformBitmap()
{
    if (surface)
        cairo_surface_destroy(surface);
}

SharedPointer<IPlatformBitmap> IPlatformBitmap::create(const CPoint& pixelSize)
{
    // Pixel sizes are rounded, so 99.6 becomes 100, and anything below 0.5 becomes 0 and is
    // rejected.
    const int w = static_cast<int>(std::lround(pixelSize.x));
    const int h = static_cast<int>(std::lround(pixelSize.y));
    if (w < 1 || h < 1)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // cairo returns an error surface rather than null on failure, and that surface still has to be
    // destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // owned() adopts the initial count of 1 without adding another reference.
    return owned(new IPlatformBitmap(s));
}

// Takes ownership of the surface even on failure, destroying it when its status is an error.
SharedPointer<IPlatformBitmap> IPlatformBitmap::createFromSurface(_cairo_surface* s)
{
    if (!s)
        return nullptr;
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return owned(new IPlatformBitmap(s));
}

SharedPointer<IPlatformBitmap> IPlatformBitmap::createFromPath(const std::string& path)
{
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return nullptr;
    }
    if (cairo_image_surface_get_format(png) == CAIRO_FORMAT_ARGB32)
        return createFromSurface(png);
    // Everything else is converted, so pixel access always sees ARGB32.
    const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    // Painting onto a fresh ARGB32 surface converts any other format; if creating that surface
    // fails, createFromSurface catches the error status.
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(png);
    return createFromSurface(argb);
}

CPoint IPlatformBitmap::getSize() const
{
    // Size in pixels, not divided by the scale factor.
    return CPoint(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
}

class CairoPixelAccess : public IPlatformBitmapPixelAccess {
public:
    explicit CairoPixelAccess(IPlatformBitmap* b) : bitmap(b)
    {
        // Flushing first makes pending cairo drawing land in memory before raw access. The locked
        // flag makes lockPixels refuse a second lock until this object is destroyed.
        cairo_surface_flush(bitmap->surface);
        bitmap->locked = true;
    }
    ~CairoPixelAccess() override
    {
        // Tells cairo that the memory changed, so later drawing uses the edited pixels.
        cairo_surface_mark_dirty(bitmap->surface);
        bitmap->locked = false;
    }
    uint8_t* getAddress() const override { return cairo_image_surface_get_data(bitmap->surface); }
    uint32_t getBytesPerRow() const override
    {
        return static_cast<uint32_t>(cairo_image_surface_get_stride(bitmap->surface));
    }
    // Native-endian 32-bit ARGB words.
    PixelFormat getPixelFormat() const override
    {
        // On a little-endian host the low byte of the word comes first, so the bytes in memory run
        // B, G, R, A.
        const uint32_t probe = 1;
        return *reinterpret_cast<const uint8_t*>(&probe) == 1 ? kBGRA : kARGB;
    }

private:
    // Holds a reference, so the bitmap outlives the lock.
    SharedPointer<IPlatformBitmap> bitmap;
};

// The premultiplication flag is ignored; pixels are always exposed as stored.
SharedPointer<IPlatformBitmapPixelAccess> IPlatformBitmap::lockPixels(bool)
{
    if (locked || !surface)
        return nullptr;
    return owned<IPlatformBitmapPixelAccess>(new CairoPixelAccess(this));
}

bool IPlatformBitmap::saveAsPNG(const std::string& path) const
{
    // Flushing makes drawing that has not been written out yet appear in the PNG.
    cairo_surface_flush(surface);
    return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// ---- CBitmap ----

CBitmap::CBitmap() = default;

CBitmap::CBitmap(const CResourceDescription& desc) : resourceDesc(desc)
{
    std::string file;
    if (desc.type == CResourceDescription::kStringType && desc.u.name) {
        // The name is copied into resourceName and the description is repointed at that copy, so
        // it does not depend on the caller's string.
        resourceName = desc.u.name;
        resourceDesc.u.name = resourceName.c_str();
        file = resourceName;
    } else if (desc.type == CResourceDescription::kIntegerType) {
        char name[32];
        // Integer resources map to zero-padded file names; id 42 gives "bmp00042.png".
        std::snprintf(name, sizeof(name), "bmp%05d.png", static_cast<int>(desc.u.id));
        file = name;
    }
    // Names stay inside the resource folder.
    if (file.empty() || file.find("..") != std::string::npos || file.front() == '/')
        return;
    const std::string folder = getResourcePath();
    if (folder.empty())
        return;
    if (auto pb = IPlatformBitmap::createFromPath(folder + "/" + file))
        bitmaps.push_back(pb);
}

CBitmap::CBitmap(CCoord width, CCoord height) : CBitmap(CPoint(width, height), 1.0) {}

CBitmap::CBitmap(CPoint size, double scaleFactor)
{
    // The pixel size is the logical size times the scale, so 100×50 at 2.0 allocates 200×100
    // pixels.
    if (auto pb = IPlatformBitmap::create(CPoint(size.x * scaleFactor, size.y * scaleFactor))) {
        pb->setScaleFactor(scaleFactor);
        bitmaps.push_back(pb);
    }
}

CBitmap::CBitmap(const SharedPointer<IPlatformBitmap>& platformBitmap)
{
    if (platformBitmap)
        bitmaps.push_back(platformBitmap);
}

CCoord CBitmap::getWidth() const
{
    auto* pb = getPlatformBitmap();
    // The logical width is the pixel width divided by the scale: 200 pixels at 2.0 gives 100. With
    // no platform bitmap it is 0.
    return pb ? pb->getSize().x / pb->getScaleFactor() : 0;
}

CCoord CBitmap::getHeight() const
{
    auto* pb = getPlatformBitmap();
    return pb ? pb->getSize().y / pb->getScaleFactor() : 0;
}

void CBitmap::setPlatformBitmap(const SharedPointer<IPlatformBitmap>& bitmap)
{
    // Replaces every existing scale variant, not just one.
    bitmaps.clear();
    if (bitmap)
        bitmaps.push_back(bitmap);
}

bool CBitmap::addBitmap(const SharedPointer<IPlatformBitmap>& pb)
{
    if (!pb)
        return false;
    // The first bitmap is accepted unconditionally, and it sets the logical size that later
    // additions must match.
    if (bitmaps.empty()) {
        bitmaps.push_back(pb);
        return true;
    }
    const double scale = pb->getScaleFactor();
    const CPoint size = pb->getSize();
    // A variant must match within half a unit. An existing 100×50 at 1.0 accepts 200×100 at 2.0,
    // since both are 100×50 logically, but rejects 210×100 at 2.0.
    if (std::abs(size.x / scale - getWidth()) > 0.5 || std::abs(size.y / scale - getHeight()) > 0.5)
        return false;
    // At most one bitmap per scale factor.
    for (const auto& b : bitmaps)
        if (b->getScaleFactor() == scale)
            return false;
    bitmaps.push_back(pb);
    return true;
}

SharedPointer<IPlatformBitmap> CBitmap::getBestPlatformBitmapForScaleFactor(double scaleFactor) const
{
    SharedPointer<IPlatformBitmap> best;
    double bestDiff = 0;
    for (const auto& b : bitmaps) {
        const double diff = std::abs(b->getScaleFactor() - scaleFactor);
        // Nearest scale wins, and ties go to the larger scale. With variants at 1.0 and 2.0, a
        // request for 1.5 gives both a difference of 0.5, so 2.0 is chosen. An empty list returns
        // null.
        if (!best || diff < bestDiff || (diff == bestDiff && b->getScaleFactor() > best->getScaleFactor())) {
            best = b;
            bestDiff = diff;
        }
    }
    return best;
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset, float alpha)
{
    if (!context)
        return;
    // The transform's x scale takes part, so a context at 1.0 under a 2× transform asks for the
    // 2.0 variant.
    const double scale = context->getScaleFactor() * std::abs(context->getCurrentTransform().m11);
    if (auto pb = getBestPlatformBitmapForScaleFactor(scale))
        context->drawPlatformBitmap(pb, rect, offset, alpha);
}

// ---- nine-part tiling ----

void CNinePartTiledDescription::calcRects(const CRect& r, CRect rects[kPartCount]) const
{
    // Edge coordinates of the grid. For a rect from 0 to 100 with left 10 and right 20, the
    // columns are 0–10, 10–80 and 80–100. Parts are stored row by row, so index 0 is top-left, 4
    // is the centre and 8 is bottom-right.
    const CCoord x[4] = {r.left, r.left + left, r.right - right, r.right};
    const CCoord y[4] = {r.top, r.top + top, r.bottom - bottom, r.bottom};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            rects[row * 3 + col] = CRect(x[col], y[row], x[col + 1], y[row + 1]);
}

CNinePartTiledBitmap::CNinePartTiledBitmap(const CResourceDescription& desc, const CNinePartTiledDescription& o)
    : CBitmap(desc), offsets(o)
{
}

CNinePartTiledBitmap::CNinePartTiledBitmap(const SharedPointer<IPlatformBitmap>& pb,
                                           const CNinePartTiledDescription& o)
    : CBitmap(pb), offsets(o)
{
}

void CNinePartTiledBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint&, float alpha)
{
    // Draws from getPlatformBitmap rather than the best scale variant. The source grid is built in
    // logical units, which drawPlatformBitmap converts back to pixels using the bitmap's scale
    // factor. The offset parameter is unused.
    auto* pb = getPlatformBitmap();
    if (!context || !pb)
        return;
    CRect src[CNinePartTiledDescription::kPartCount], dst[CNinePartTiledDescription::kPartCount];
    offsets.calcRects(CRect(0, 0, getWidth(), getHeight()), src);
    offsets.calcRects(rect, dst);
    for (int i = 0; i < CNinePartTiledDescription::kPartCount; ++i) {
        const CRect& s = src[i];
        const CRect& d = dst[i];
        // Skipping empty parts also keeps the tiling loops from stepping by zero, which would
        // never end.
        if (s.isEmpty() || d.isEmpty())
            continue;
        // Tile the source part over the destination part, clipped to it.
        for (CCoord y = d.top; y < d.bottom; y += s.getHeight()) {
            for (CCoord x = d.left; x < d.right; x += s.getWidth()) {
                // The tile width is the source part's width, and the last tile is clipped. A
                // 10-wide part over 25 units gives tiles of 10, 10 and 5.
                CRect tile(x, y, std::min(x + s.getWidth(), d.right), std::min(y + s.getHeight(), d.bottom));
                // Passing the part's top-left as the offset puts the part's origin at the tile's
                // origin, and drawPlatformBitmap clips to the tile.
                context->drawPlatformBitmap(pb, tile, s.getTopLeft(), alpha);
            }
        }
    }
}

// ---- pixel access ----

CBitmapPixelAccess* CBitmapPixelAccess::create(CBitmap* bitmap, bool alphaPremultiplied)
{
    // Returns null when there is no platform bitmap, or when lockPixels refuses because the bitmap
    // is already locked.
    if (!bitmap || !bitmap->getPlatformBitmap())
        return nullptr;
    auto access = bitmap->getPlatformBitmap()->lockPixels(alphaPremultiplied);
    if (!access)
        return nullptr;
    return new CBitmapPixelAccess(bitmap, access);
}

CBitmapPixelAccess::CBitmapPixelAccess(CBitmap* b, SharedPointer<IPlatformBitmapPixelAccess> a)
    : bitmap(b), access(std::move(a))
{
    const CPoint size = bitmap->getPlatformBitmap()->getSize();
    // Dimensions are in pixels, not logical units.
    width = static_cast<uint32_t>(size.x);
    height = static_cast<uint32_t>(size.y);
    address = access->getAddress();
    bytesPerRow = access->getBytesPerRow();
    current = address;
}

CBitmapPixelAccess::~CBitmapPixelAccess() = default;

bool CBitmapPixelAccess::operator++()
{
    // Moves 4 bytes to the next pixel within a row.
    if (x + 1 < width) {
        ++x;
        current += 4;
        return true;
    }
    if (y + 1 < height) {
        x = 0;
        ++y;
        // Rows start at multiples of bytesPerRow, which can exceed width × 4. At the last pixel
        // the call returns false and the position stays where it is.
        current = address + y * bytesPerRow;
        return true;
    }
    return false;
}

bool CBitmapPixelAccess::setPosition(uint32_t px, uint32_t py)
{
    if (px >= width || py >= height)
        return false;
    x = px;
    y = py;
    // Out-of-range coordinates return false and leave the position unchanged.
    current = address + y * bytesPerRow + x * 4;
    return true;
}

void CBitmapPixelAccess::getValue(uint32_t& value) const
{
    // Reads one native-endian word, alpha in bits 24–31, then red, green and blue.
    value = *reinterpret_cast<const uint32_t*>(current);
}

void CBitmapPixelAccess::setValue(uint32_t value)
{
    *reinterpret_cast<uint32_t*>(current) = value;
}

// Colours are read and written premultiplied, as stored.
void CBitmapPixelAccess::getColor(CColor& c) const
{
    uint32_t v;
    getValue(v);
    // 0x80FF0000 unpacks to red 255, green 0, blue 0, alpha 128.
    c = CColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, (v >> 24) & 0xFF);
}

void CBitmapPixelAccess::setColor(const CColor& c)
{
    // Packs the channels in the same order getColor unpacks them, so a get followed by a set
    // round-trips.
    setValue((uint32_t(c.alpha) << 24) | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | uint32_t(c.blue));
}

} // namespace VSTGUI

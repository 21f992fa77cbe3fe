#pragma once
// A nine-part tiled bitmap rendered once per size: panels are drawn by copying
// a finished image instead of tiling nine pieces on every draw.

#include <map>
#include <utility>

#include "vstgui/lib/cbitmap.h"

namespace VSTGUI {
class CFrame;
}

namespace qv1 {

class CCachedNinePartTiledBitmap : public VSTGUI::CBitmap {
public:
    // Takes its own reference to source.
    explicit CCachedNinePartTiledBitmap(VSTGUI::CNinePartTiledBitmap* source);
    ~CCachedNinePartTiledBitmap() override;

    // Makes sure a rendering of width x height exists; call it for every size
    // the bitmap will be drawn at. Nothing without a frame or below 1 x 1.
    void cacheRendering(VSTGUI::CFrame* frame, double width, double height);

    // Draws the rendering of exactly the rectangle's size.
    void draw(VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect,
              const VSTGUI::CPoint& offset = VSTGUI::CPoint(0, 0), float alpha = 1.f) override;

private:
    std::map<std::pair<double, double>, VSTGUI::SharedPointer<VSTGUI::CBitmap>> renderings;
    VSTGUI::SharedPointer<VSTGUI::CNinePartTiledBitmap> source;
};

} // namespace qv1

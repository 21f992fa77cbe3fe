#include "CCachedNinePartTiledBitmap.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/coffscreencontext.h"
#include "vstgui/lib/platform/iplatformframe.h"

namespace qv1 {

using namespace VSTGUI;

CCachedNinePartTiledBitmap::CCachedNinePartTiledBitmap(CNinePartTiledBitmap* source) : source(source) {}

CCachedNinePartTiledBitmap::~CCachedNinePartTiledBitmap() = default;

void CCachedNinePartTiledBitmap::cacheRendering(CFrame* frame, double width, double height)
{
    if (renderings.count({width, height}))
        return;
    if (!frame || width < 1 || height < 1 || !source)
        return;
    // Through the frame's native side when it is open; a frame not yet opened
    // renders just the same on its own.
    SharedPointer<COffscreenContext> context;
    if (auto* platformFrame = frame->getPlatformFrame())
        context = platformFrame->createOffscreenContext(width, height, 1.0);
    else
        context = COffscreenContext::create(CPoint(width, height), 1.0);
    if (!context)
        return;
    context->beginDraw();
    source->draw(context, CRect(0, 0, width, height), CPoint(0, 0), 1.0f);
    context->endDraw();
    CBitmap* rendering = context->getBitmap();
    if (!rendering)
        return;
    renderings.emplace(std::make_pair(width, height), SharedPointer<CBitmap>(rendering));
}

void CCachedNinePartTiledBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset, float alpha)
{
    if (!context)
        return;
    const auto it = renderings.find({rect.getWidth(), rect.getHeight()});
    if (it != renderings.end()) {
        it->second->draw(context, rect, offset, alpha);
        return;
    }
    // A size nobody prepared: tile the source directly, slower but right.
    if (source)
        source->draw(context, rect, offset, alpha);
}

} // namespace qv1

/*
 * Declares a view that owns an ordered list of child views, and an abstract subclass that
 * positions its own children. Each child is held through a SharedPointer in the children vector,
 * whose order is the z-order: index 0 is drawn first, and the last element is on top. The
 * protected addViewImpl and removeViewImpl work on that list directly. The public virtual add and
 * remove calls, the draw and invalidation overrides, the mouse and wheel handlers and the attach
 * hooks are the points subclasses override. CAutoLayoutContainerView cannot be instantiated until
 * layoutViews is implemented.
 */
#pragma once

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cgraphicstransform.h"
#include "vstgui/lib/cview.h"

#include <vector>

namespace VSTGUI {

// A view that owns child views. Children are drawn first-added at the bottom
// and receive the mouse top-most first.
class CViewContainer : public CView {
public:
    using ViewList = std::vector<SharedPointer<CView>>;

    explicit CViewContainer(const CRect& size);
    // Copies a container; newCopy below relies on it and returns the copy with a reference count
    // of 1, as the newCopy convention requires.
    CViewContainer(const CViewContainer& other);
    ~CViewContainer() override;

    // addView adopts the caller's reference; removeView(v, false) hands it back.
    virtual bool addView(CView* pView);
    virtual bool addView(CView* pView, CView* pBefore);
    // With the default withForget of true, the container releases its reference when the view
    // leaves the list.
    virtual bool removeView(CView* pView, bool withForget = true);
    virtual bool removeAll(bool withForget = true);
    // newIndex is a position in the children vector; 0 is the bottom of the z-order.
    virtual bool changeViewZOrder(CView* view, uint32_t newIndex);
    virtual bool isChild(CView* pView) const;
    // Non-virtual overload; the deep flag selects whether grandchildren count as well.
    bool isChild(CView* pView, bool deep) const;
    virtual uint32_t getNbViews() const;
    virtual CView* getView(uint32_t index) const;
    const ViewList& getChildren() const { return children; }

    virtual void setBackgroundColor(const CColor& color);
    CColor getBackgroundColor() const { return backgroundColor; }
    void setBackgroundColorDrawStyle(CDrawStyle style);
    CDrawStyle getBackgroundColorDrawStyle() const { return backgroundColorDrawStyle; }
    void setBackgroundOffset(const CPoint& p);
    const CPoint& getBackgroundOffset() const { return backgroundOffset; }
    virtual void drawBackgroundRect(CDrawContext* pContext, const CRect& localUpdate);

    void setTransform(const CGraphicsTransform& t);
    const CGraphicsTransform& getTransform() const { return transform; }

    // Invalidates the children (or this container) that are marked dirty.
    virtual bool invalidateDirtyViews();

    void draw(CDrawContext* pContext) override;
    void drawRect(CDrawContext* pContext, const CRect& updateRect) override;
    void invalidRect(const CRect& rect) override;
    void invalid() override;
    void setDirty(bool val = true) override;
    bool isDirty() const override;
    void setViewSize(const CRect& rect, bool invalid = true) override;

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseCancel() override;
    // The using-declaration after this override keeps CView's other onWheel overloads visible,
    // since declaring one overload here would otherwise hide them.
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    using CView::onWheel;

    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    CMessageResult notify(CBaseObject* sender, IdStringPtr message) override;
    CViewContainer* asViewContainer() override { return this; }
    const CViewContainer* asViewContainer() const override { return this; }
    CBaseObject* newCopy() const override { return new CViewContainer(*this); }

    CView* getMouseDownView() const { return mouseDownView; }
    // The stored view is held through a SharedPointer, so it stays alive while it is set here,
    // even after it leaves children.
    void setMouseDownView(CView* view) { mouseDownView = view; }
    // Maps a point from the parent's coordinates into the children's.
    CPoint& parentToLocal(CPoint& p) const;

protected:
    // The container's own child list, whatever subclasses forward elsewhere.
    bool addViewImpl(CView* pView, CView* pBefore);
    bool removeViewImpl(CView* pView, bool withForget);
    void drawChildren(CDrawContext* pContext, const CRect& localUpdate);
    void beforeDelete() override;

    // Z-ordered child list; each entry holds one reference on its view.
    ViewList children;
    SharedPointer<CView> mouseDownView;
    // By default the background is filled and stroked in black.
    CColor backgroundColor = kBlackCColor;
    CDrawStyle backgroundColorDrawStyle = kDrawFilledAndStroked;
    CPoint backgroundOffset;
    CGraphicsTransform transform;
};

// A container that places its children itself whenever its layout changes.
class CAutoLayoutContainerView : public CViewContainer {
public:
    using CViewContainer::CViewContainer;

    virtual void layoutViews() = 0;

    bool attached(CView* parent) override;
    void setViewSize(const CRect& rect, bool invalid = true) override;
    // Both addView overloads are redeclared, because overriding only one would hide the other.
    bool addView(CView* pView) override;
    bool addView(CView* pView, CView* pBefore) override;
    bool removeView(CView* pView, bool withForget = true) override;
    bool changeViewZOrder(CView* view, uint32_t newIndex) override;
};

} // namespace VSTGUI

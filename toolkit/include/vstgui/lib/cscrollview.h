/*
 * Declares a container that scrolls a content container of size containerSize, using horizontal
 * and vertical scroll bars chosen by style. The view calls itself addView and the other view-list
 * calls, and these are sent on to the inner CScrollContainer, so children land in the scrolled
 * content. The scroll bars report through valueChanged, and the scroll bar tags tell them apart.
 * applyScrollOffset moves the content, and recalculateSubViews lays out the content and the bars
 * when the size, style or scroll bar width changes.
 */
#pragma once

#include "vstgui/lib/controls/cscrollbar.h"
#include "vstgui/lib/cviewcontainer.h"

namespace VSTGUI {

class CScrollContainer;

// A container that scrolls its content (a container of containerSize) with
// scroll bars. addView and friends go to the inner content container.
class CScrollView : public CViewContainer, public IControlListener, public IViewListenerAdapter {
public:
    // One bit each, combined with |; kHorizontalScrollbar | kVerticalScrollbar asks for both bars.
    enum CScrollViewStyle {
        kHorizontalScrollbar = 1 << 0,
        kVerticalScrollbar = 1 << 1,
        kDontDrawFrame = 1 << 2,
        kAutoDragScrolling = 1 << 3,
        kOverlayScrollbars = 1 << 4,
        kFollowFocusView = 1 << 5,
        kAutoHideScrollbars = 1 << 6,
    };
    // Used as the control tags of the two scroll bars, so valueChanged can tell which bar moved.
    enum { kHSBTag = 0, kVSBTag = 1 };

    // Both scroll bars are scrollbarWidth wide, 16 by default.
    CScrollView(const CRect& size, const CRect& containerSize, int32_t style, CCoord scrollbarWidth = 16,
                CBitmap* pBackground = nullptr);
    // Copying is not allowed, so newCopy cannot copy this view.
    CScrollView(const CScrollView&) = delete;
    ~CScrollView() override;

    // keepVisibleArea asks to keep the shown part of the content in place when the size changes.
    virtual void setContainerSize(const CRect& cs, bool keepVisibleArea = false);
    const CRect& getContainerSize() const { return containerSize; }
    // Either bar is nullptr when it has not been created, so check before use.
    CScrollbar* getVerticalScrollbar() const { return vsb; }
    CScrollbar* getHorizontalScrollbar() const { return hsb; }
    void setScrollbarWidth(CCoord width);
    CCoord getScrollbarWidth() const { return scrollbarWidth; }
    int32_t getStyle() const { return style; }
    void setStyle(int32_t newStyle);
    // The bars shown at present, which can differ from the bars asked for in style.
    int32_t getActiveScrollbars() const { return activeScrollbarStyle; }
    const CPoint& getScrollOffset() const { return scrollOffset; }
    void resetScrollOffset();
    void makeRectVisible(const CRect& rect);
    CRect calculateOptimalContainerSize() const;
    CViewContainer* getContentContainer() const;

    // Forwarded to the content container
    bool addView(CView* pView) override;
    bool addView(CView* pView, CView* pBefore) override;
    bool removeView(CView* pView, bool withForget = true) override;
    bool removeAll(bool withForget = true) override;
    uint32_t getNbViews() const override;
    CView* getView(uint32_t index) const override;
    bool changeViewZOrder(CView* view, uint32_t newIndex) override;

    void setViewSize(const CRect& rect, bool invalid = true) override;
    void setBackgroundColor(const CColor& color) override;
    void drawBackgroundRect(CDrawContext* pContext, const CRect& localUpdate) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    using CViewContainer::onWheel;
    bool attached(CView* parent) override;
    CMessageResult notify(CBaseObject* sender, IdStringPtr message) override;
    // Called by hsb or vsb through IControlListener when the user moves a bar.
    void valueChanged(CControl* pControl) override;

protected:
    void recalculateSubViews();
    void applyScrollOffset(const CPoint& newOffset);

    CScrollContainer* sc = nullptr;
    CScrollbar* vsb = nullptr;
    CScrollbar* hsb = nullptr;
    CRect containerSize;
    CPoint scrollOffset;
    CCoord scrollbarWidth;
    int32_t style;
    int32_t activeScrollbarStyle = 0;
    // Set while recalculateSubViews runs.
    bool recalculating = false;
};

} // namespace VSTGUI

/*
 * Checks how CScrollView maps its scrollbar values onto the position of its content, when
 * auto-hidden bars appear, and how CScrollbar sizes its scroller. It also checks, in a real X11
 * window hosted by FrameHost, that wheel clicks and a drag of the scroller move the content. The
 * offline tests drive the bars directly through setValue followed by valueChanged, which is the
 * path that moves the content. The window test injects XTest events and calls settle before it
 * reads any state.
 */
#include "x11_test_host.h"

using namespace VSTGUI;
using toolkit_test::FrameHost;

namespace {

// Both bars together; getActiveScrollbars is compared against this mask.
constexpr int32_t kBoth = CScrollView::kHorizontalScrollbar | CScrollView::kVerticalScrollbar;

TEST(CScrollViewOffsets, ScrollbarValuesMoveTheContent)
{
    // 200 × 100 view without frame, 16 px bars: 184 × 84 visible of 400 × 300.
    auto scroll = owned(new CScrollView(CRect(0, 0, 200, 100), CRect(0, 0, 400, 300),
                                        kBoth | CScrollView::kDontDrawFrame, 16));
    auto* content = new CView(CRect(0, 0, 400, 300));
    scroll->addView(content);
    EXPECT_EQ(scroll->getNbViews(), 1u);
    EXPECT_EQ(scroll->getView(0), content);
    EXPECT_EQ(scroll->getActiveScrollbars(), kBoth);
    EXPECT_EQ(scroll->getContentContainer()->getViewSize(), CRect(0, 0, 184, 84));

    auto* vsb = scroll->getVerticalScrollbar();
    // setValue only stores the value, and the following valueChanged makes the scroll view move
    // its content. At 1 the content moves by its whole vertical excess, 300 − 84 = 216.
    vsb->setValue(1.f);
    vsb->valueChanged();
    EXPECT_EQ(scroll->getScrollOffset().y, 216);
    EXPECT_EQ(content->getViewSize().top, -216);

    auto* hsb = scroll->getHorizontalScrollbar();
    // Half of the horizontal excess: (400 − 184) × 0.5 = 108.
    hsb->setValue(0.5f);
    hsb->valueChanged();
    EXPECT_EQ(scroll->getScrollOffset().x, -108);
    EXPECT_EQ(content->getViewSize().left, -108);

    scroll->resetScrollOffset();
    EXPECT_EQ(content->getViewSize(), CRect(0, 0, 400, 300));
}

TEST(CScrollViewOffsets, AutoHideShowsBarsOnlyForLargerContentAndTheOnlyChildSetsTheSize)
{
    auto parent = owned(new CViewContainer(CRect(0, 0, 300, 300)));
    auto* scroll = new CScrollView(CRect(0, 0, 200, 100), CRect(0, 0, 200, 100),
                                   kBoth | CScrollView::kAutoHideScrollbars | CScrollView::kDontDrawFrame, 12);
    parent->addView(scroll);
    auto* content = new CView(CRect(0, 0, 100, 50));
    scroll->addView(content);
    parent->attached(nullptr);  // the size rule works on attached views
    // With one child, the container size becomes that child's 100 × 50. This fits inside 200 ×
    // 100, so auto-hide leaves no bar active.
    EXPECT_EQ(scroll->getContainerSize(), CRect(0, 0, 100, 50));
    EXPECT_EQ(scroll->getActiveScrollbars(), 0);
    EXPECT_FALSE(scroll->getVerticalScrollbar()->isVisible());
    // At 400 high the child exceeds the 100 px view, so only the vertical bar turns on; 150 wide
    // still fits in 200.
    content->setViewSize(CRect(0, 0, 150, 400));
    EXPECT_EQ(scroll->getContainerSize(), CRect(0, 0, 150, 400));
    EXPECT_EQ(scroll->getActiveScrollbars(), CScrollView::kVerticalScrollbar);
    EXPECT_TRUE(scroll->getVerticalScrollbar()->isVisible());
    EXPECT_FALSE(scroll->getHorizontalScrollbar()->isVisible());
    parent->removed(nullptr);
}

TEST(CScrollbarGeometry, ScrollerLengthAndPosition)
{
    // A 16 × 104 vertical bar over a content height of 208, twice the bar's length.
    auto bar = owned(new CScrollbar(CRect(0, 0, 16, 104), nullptr, 1, CScrollbar::kVertical, CRect(0, 0, 10, 208)));
    // onVisualChange recomputes the scroller, so the rect is read only after it.
    bar->onVisualChange();
    EXPECT_EQ(bar->getScrollerLength(), 52);
    // The test pins a 52 px scroller that starts 2 px inside the track at value 0 and ends at 102
    // at value 1.
    EXPECT_EQ(bar->getScrollerRect().top, 2);
    bar->setValue(1.f);
    bar->onVisualChange();
    EXPECT_EQ(bar->getScrollerRect().bottom, 102);
    bar->setScrollSize(CRect(0, 0, 10, 50));  // content fits: no scroller
    EXPECT_EQ(bar->getScrollerLength(), 0);
}

class ScrollInWindow : public FrameHost {
protected:
    void populate() override
    {
        // A 200 × 200 view with a 12 px vertical bar shows 188 × 200 of 600, leaving 400 px to
        // scroll.
        scroll = new CScrollView(CRect(50, 50, 250, 250), CRect(0, 0, 188, 600),
                                 CScrollView::kVerticalScrollbar | CScrollView::kDontDrawFrame, 12);
        scroll->setBackgroundColor(CColor(47, 47, 47, 255));
        // Each wheel click steps the bar by 0.02 of its range.
        scroll->getVerticalScrollbar()->setWheelInc(0.02f);
        content = new CViewContainer(CRect(0, 0, 188, 600));
        scroll->addView(content);
        frame->addView(scroll);
        openFrame();
    }
    CScrollView* scroll = nullptr;
    CViewContainer* content = nullptr;
};

TEST_F(ScrollInWindow, WheelScrollsByTheIncrementAndTheScrollerDrags)
{
    // Wheel events go to the view under the pointer, so the pointer is first moved into the scroll
    // view.
    moveTo(150, 150);
    for (int i = 0; i < 5; ++i) {
        // X button 5 is a wheel step down. Five steps give 5 × 0.02 = 0.1, so the content moves up
        // by trunc(400 × 0.1) = 40.
        XTestFakeButtonEvent(display, 5, True, CurrentTime);
        XTestFakeButtonEvent(display, 5, False, CurrentTime);
    }
    settle();
    EXPECT_NEAR(scroll->getVerticalScrollbar()->getValue(), 0.1f, 1e-5);
    const float value = scroll->getVerticalScrollbar()->getValue();
    EXPECT_EQ(content->getViewSize().top, -std::trunc(400 * value));

    // Drag the scroller to the bottom of its track.
    scroll->resetScrollOffset();
    settle();
    const CRect scroller = scroll->getVerticalScrollbar()->getScrollerRect();
    // Adding the scroll view's origin (50, 50) turns the scroller's centre into frame coordinates
    // for the drag.
    const CPoint start(50 + scroller.getCenter().x, 50 + scroller.getCenter().y);
    // 300 px is more than the 200 px track, so the value stops at 1 and the content sits at −400.
    drag(start.x, start.y, start.x, start.y + 300);
    EXPECT_FLOAT_EQ(scroll->getVerticalScrollbar()->getValue(), 1.f);
    EXPECT_EQ(content->getViewSize().top, -400);
}

} // namespace

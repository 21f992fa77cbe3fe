/*
 * Checks CView basics: attribute storage through the tooltip, hit testing and the mouseable area,
 * and how an attached view reports invalidation and resizes to its parent. It also covers how a
 * container adopts and gives back references, and when CAutoLayoutContainerView runs layoutViews.
 * RecordingContainer stands in as the parent and records the rects passed to invalidRect and the
 * senders of kMsgViewSizeChanged. attached(nullptr) and removed(nullptr) attach and detach a tree
 * without a frame.
 */
#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace VSTGUI;

namespace {

// Records what reaches the parent of a view.
class RecordingContainer : public CViewContainer {
public:
    using CViewContainer::CViewContainer;
    // Only records the rect; the base invalidRect is not called.
    void invalidRect(const CRect& rect) override { invalidated.push_back(rect); }
    CMessageResult notify(CBaseObject* sender, IdStringPtr message) override
    {
        // Compares pointers, not string contents, so only the kMsgViewSizeChanged constant itself
        // matches.
        if (message == kMsgViewSizeChanged)
            sizeMessages.push_back(sender);
        return kMessageNotified;
    }
    std::vector<CRect> invalidated;
    std::vector<CBaseObject*> sizeMessages;
};

TEST(CViewAttributes, TooltipKeepsItsZeroAndTypedReadsCheckTheSize)
{
    auto view = owned(new CView(CRect(0, 0, 10, 10)));
    view->setTooltipText("Analyze");
    uint32_t size = 0;
    ASSERT_TRUE(view->getAttributeSize(kCViewTooltipAttribute, size));
    EXPECT_EQ(size, 8u);  // with the terminating zero
    // The tooltip's attribute id is a fixed four-byte value, compared here as a number.
    EXPECT_EQ(kCViewTooltipAttribute, 0x63767474u);
    char buffer[16];
    uint32_t out = 0;
    // A read fails when the buffer is smaller than the stored 8 bytes.
    EXPECT_FALSE(view->getAttribute(kCViewTooltipAttribute, 4, buffer, out));  // too small
    ASSERT_TRUE(view->getAttribute(kCViewTooltipAttribute, sizeof(buffer), buffer, out));
    EXPECT_STREQ(buffer, "Analyze");
    int32_t typed = 0;
    // The typed read asks for 4 bytes, which does not match the stored 8, so it fails.
    EXPECT_FALSE(view->getAttribute(kCViewTooltipAttribute, typed));
    // Storing an attribute with size 0 is refused.
    EXPECT_FALSE(view->setAttribute(fourCharCode('t', 'e', 's', 't'), 0, buffer));
    view->setTooltipText(nullptr);
    // A null tooltip removes the attribute entirely.
    EXPECT_FALSE(view->getAttributeSize(kCViewTooltipAttribute, size));
}

TEST(CViewGeometry, MouseableAreaFollowsTheSizeUntilSetApart)
{
    auto view = owned(new CView(CRect(10, 10, 50, 30)));
    EXPECT_TRUE(view->hitTest(CPoint(10, 10)));
    EXPECT_FALSE(view->hitTest(CPoint(50, 20)));  // half-open
    view->setMouseableArea(CRect(30, 10, 50, 30));
    view->setViewSize(CRect(0, 0, 40, 20));
    EXPECT_EQ(view->getMouseableArea(), CRect(30, 10, 50, 30));  // not moved along
    // Once the area equals the view size again, it moves along with the next resize.
    view->setMouseableArea(view->getViewSize());
    view->setViewSize(CRect(5, 5, 45, 25));
    EXPECT_EQ(view->getMouseableArea(), CRect(5, 5, 45, 25));
}

TEST(CViewHierarchy, AttachedViewsInvalidateThroughTheirParentAndReportResizes)
{
    auto parent = owned(new RecordingContainer(CRect(0, 0, 100, 100)));
    auto* view = new CView(CRect(10, 10, 20, 20));
    parent->addView(view);
    view->invalid();
    EXPECT_TRUE(parent->invalidated.empty());  // not attached yet
    parent->attached(nullptr);
    EXPECT_TRUE(view->isAttached());
    EXPECT_EQ(view->getParentView(), parent.get());
    view->invalid();
    ASSERT_FALSE(parent->invalidated.empty());
    EXPECT_EQ(parent->invalidated.back(), CRect(10, 10, 20, 20));

    // The parent learns of the resize through notify, once, with the view as sender.
    view->setViewSize(CRect(0, 0, 5, 5));
    EXPECT_EQ(parent->sizeMessages, std::vector<CBaseObject*>{view});

    // Hiding invalidates before the flag drops; hidden views draw nothing.
    parent->invalidated.clear();
    view->setVisible(false);
    EXPECT_EQ(parent->invalidated.size(), 1u);
    view->invalid();
    EXPECT_EQ(parent->invalidated.size(), 1u);
    view->setVisible(true);
    // Alpha 0 counts as invisible even though the visible flag is set.
    view->setAlphaValue(0.f);
    EXPECT_FALSE(view->isVisible());
    parent->removed(nullptr);
    EXPECT_FALSE(view->isAttached());
}

TEST(CViewHierarchy, AddViewAdoptsAndRemoveViewCanGiveTheReferenceBack)
{
    auto parent = owned(new CViewContainer(CRect(0, 0, 100, 100)));
    auto* view = new CView(CRect(0, 0, 1, 1));
    parent->addView(view);
    // addView takes over the reference that new created, so the count stays 1.
    EXPECT_EQ(view->getNbReference(), 1);
    EXPECT_FALSE(parent->addView(view));  // once only
    // Passing false keeps the container from releasing the view, so the caller owns it again and
    // must forget it.
    EXPECT_TRUE(parent->removeView(view, false));
    EXPECT_EQ(view->getNbReference(), 1);  // ours again
    EXPECT_EQ(parent->getNbViews(), 0u);
    view->forget();
}

TEST(CViewContainerAutoLayout, LayoutRunsBeforeAttachAndOnChangesWhileAttached)
{
    struct Row : CAutoLayoutContainerView {
        using CAutoLayoutContainerView::CAutoLayoutContainerView;
        // Places the children left to right, 4 px apart, and counts how often it runs.
        void layoutViews() override
        {
            ++layouts;
            CCoord x = 0;
            for (uint32_t i = 0; i < getNbViews(); ++i) {
                CRect r = getView(i)->getViewSize();
                r.moveTo(x, 0);
                getView(i)->setViewSize(r);
                // The next child starts 4 px after this one's right edge: 23 + 4 = 27 for the
                // second.
                x = r.right + 4;
            }
        }
        int layouts = 0;
    };
    auto row = owned(new Row(CRect(0, 0, 200, 20)));
    row->addView(new CView(CRect(0, 0, 23, 22)));
    // Adding a child to a detached container does not lay it out.
    EXPECT_EQ(row->layouts, 0);
    row->attached(nullptr);
    EXPECT_EQ(row->layouts, 1);
    auto* second = new CView(CRect(0, 0, 23, 22));
    row->addView(second);
    // While the container is attached, each addView runs the layout again.
    EXPECT_EQ(row->layouts, 2);
    EXPECT_EQ(second->getViewSize().left, 27);
    // Resizing the attached container also lays it out.
    row->setViewSize(CRect(0, 0, 300, 20));
    EXPECT_EQ(row->layouts, 3);
    row->removed(nullptr);
}

} // namespace

/*
 * Declares CView, the base of every rectangle in the user interface, together with the view
 * listener interface and the autosizing flags. A view keeps its size in its parent's coordinates,
 * plus drawing state (dirty, visible, alpha, background bitmaps), mouse and focus flags, and a map
 * of attributes stored as raw bytes by id. attached and removed join a view to a parent and frame
 * and set parentView, parentFrame and attachedFlag. Registered IViewListener objects are told
 * about size, focus and life events through forEachListener.
 */
#pragma once

#include "vstgui/lib/cbuttonstate.h"
#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cgraphicspath.h"
#include "vstgui/lib/cpoint.h"
#include "vstgui/lib/crect.h"
#include "vstgui/lib/vstguifwd.h"
#include "vstgui/lib/vstkeycode.h"

#include <map>
#include <vector>

namespace VSTGUI {

using CViewAttributeID = size_t;

// Ids are made by fourCharCode from four characters.
inline constexpr CViewAttributeID kCViewAttributeReferencePointer = fourCharCode('c', 'v', 'r', 'p');
// Tooltip text, UTF-8 with its terminating zero.
inline constexpr CViewAttributeID kCViewTooltipAttribute = fourCharCode('c', 'v', 't', 't');
inline constexpr CViewAttributeID kCViewControllerAttribute = fourCharCode('i', 'c', 't', 'r');

// Sent to the parent's notify after a view changed its size.
extern IdStringPtr kMsgViewSizeChanged;
// Sent up the parent chain when a text edit lost the focus.
extern IdStringPtr kMsgLooseFocus;

// Every method has an empty default, so a listener overrides only the events it needs.
class IViewListener {
public:
    virtual ~IViewListener() = default;
    virtual void viewSizeChanged(CView* /*view*/, const CRect& /*oldSize*/) {}
    virtual void viewAttached(CView* /*view*/) {}
    virtual void viewRemoved(CView* /*view*/) {}
    virtual void viewLostFocus(CView* /*view*/) {}
    virtual void viewTookFocus(CView* /*view*/) {}
    virtual void viewWillDelete(CView* /*view*/) {}
    virtual void viewOnMouseEnabled(CView* /*view*/, bool /*state*/) {}
};
using IViewListenerAdapter = IViewListener;

// One bit per edge plus column and row bits; kAutosizeAll is 1 | 2 | 4 | 8 = 15.
enum CViewAutosizing {
    kAutosizeNone = 0,
    kAutosizeLeft = 1 << 0,
    kAutosizeTop = 1 << 1,
    kAutosizeRight = 1 << 2,
    kAutosizeBottom = 1 << 3,
    kAutosizeColumn = 1 << 4,
    kAutosizeRow = 1 << 5,
    kAutosizeAll = kAutosizeLeft | kAutosizeTop | kAutosizeRight | kAutosizeBottom,
};

// A rectangle of the user interface. Its size is in its parent's coordinates.
class CView : public CBaseObject {
public:
    explicit CView(const CRect& size);
    CView(const CView& view);
    ~CView() override;

    // Drawing
    virtual void draw(CDrawContext* pContext);
    virtual void drawRect(CDrawContext* pContext, const CRect& updateRect);
    // Uses rectOverlap, so an update rect that only touches the view's edge still counts; both
    // rects are in the parent's coordinates.
    virtual bool checkUpdate(const CRect& updateRect) const { return updateRect.rectOverlap(size); }
    virtual bool isDirty() const { return dirty; }
    virtual void setDirty(bool val = true);
    virtual void invalidRect(const CRect& rect);
    virtual void invalid();
    virtual void setVisible(bool state);
    // Needs both the flag and an alpha above 0, so alpha 0 hides a view whose flag is true.
    bool isVisible() const { return visible && alphaValue > 0.f; }

    // Mouse (points in the parent's coordinates)
    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseCancel();
    virtual CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons);
    // The axis form calls the plain form for the vertical axis.
    virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                         const CButtonState& buttons);
    virtual bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons);
    virtual void setMouseEnabled(bool bEnable = true);
    bool getMouseEnabled() const { return mouseEnabled; }
    virtual void setMouseableArea(const CRect& rect);
    // Falls back to size until setMouseableArea sets an area.
    CRect getMouseableArea() const { return hasMouseableArea ? mouseableArea : size; }
    // The default buttons value of -1 stands for no particular button state.
    virtual bool hitTest(const CPoint& where, const CButtonState& buttons = -1);
    void setHitTestPath(CGraphicsPath* path);

    // Keys: 1 handled, -1 not handled
    virtual int32_t onKeyDown(VstKeyCode& keyCode);
    virtual int32_t onKeyUp(VstKeyCode& keyCode);

    // Geometry
    const CRect& getViewSize() const { return size; }
    virtual void setViewSize(const CRect& rect, bool invalid = true);
    CCoord getWidth() const { return size.getWidth(); }
    CCoord getHeight() const { return size.getHeight(); }
    virtual CRect getVisibleViewSize() const;
    virtual CPoint& frameToLocal(CPoint& point) const;
    virtual CPoint& localToFrame(CPoint& point) const;
    void setAutosizeFlags(int32_t flags) { autosizeFlags = flags; }
    int32_t getAutosizeFlags() const { return autosizeFlags; }

    // Attributes
    bool getAttributeSize(const CViewAttributeID id, uint32_t& outSize) const;
    // inSize is the room at outData; outSize gets the stored size.
    bool getAttribute(const CViewAttributeID id, const uint32_t inSize, void* outData, uint32_t& outSize) const;
    bool setAttribute(const CViewAttributeID id, const uint32_t inSize, const void* inData);
    bool removeAttribute(const CViewAttributeID id);
    template <class T>
    bool getAttribute(const CViewAttributeID id, T& data) const
    {
        uint32_t outSize = 0;
        // Succeeds only when the stored size equals sizeof(T); a 4-byte entry read into an 8-byte
        // T returns false.
        return getAttribute(id, sizeof(T), &data, outSize) && outSize == sizeof(T);
    }
    template <class T>
    bool setAttribute(const CViewAttributeID id, const T& data)
    {
        // Stores the bytes of data, so it suits plain data types; pointers are stored as addresses
        // only.
        return setAttribute(id, sizeof(T), &data);
    }
    void setTooltipText(UTF8StringPtr text);

    // Background
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return background; }
    virtual void setDisabledBackground(CBitmap* background);
    CBitmap* getDisabledBackground() const { return disabledBackground; }
    CBitmap* getDrawBackground() const;

    virtual void setTransparency(bool val);
    bool getTransparency() const { return transparent; }
    virtual void setAlphaValue(float alpha);
    float getAlphaValue() const { return alphaValue; }

    // Focus
    virtual void looseFocus();
    virtual void takeFocus();
    // wantsFocusFlag defaults to false, so a view takes no focus until setWantsFocus(true) or an
    // override says so.
    virtual bool wantsFocus() const { return wantsFocusFlag; }
    void setWantsFocus(bool state) { wantsFocusFlag = state; }

    // Idle: onIdle runs idleRate times a second while attached and wanted.
    virtual void onIdle() {}
    void setWantsIdle(bool state);
    bool wantsIdle() const { return wantsIdleFlag; }
    // Static, so one rate applies to every view.
    static uint32_t idleRate;
    // When true, setDirty invalidates at once instead of at the frame's idle.
    static bool kDirtyCallAlwaysOnMainThread;

    // Hierarchy
    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);
    bool isAttached() const { return attachedFlag; }
    CView* getParentView() const { return parentView; }
    CFrame* getFrame() const { return parentFrame; }
    // Returns nullptr here; containers override both forms, which gives a cast without
    // dynamic_cast.
    virtual CViewContainer* asViewContainer() { return nullptr; }
    virtual const CViewContainer* asViewContainer() const { return nullptr; }

    void registerViewListener(IViewListener* listener);
    void unregisterViewListener(IViewListener* listener);

    CBaseObject* newCopy() const override { return new CView(*this); }

protected:
    void beforeDelete() override;
    template <class F>
    void forEachListener(F&& f)
    {
        // Loops over a copy, so a listener may unregister itself during the callback. Any listener
        // removed during the loop is still called in that pass.
        auto copy = viewListeners;
        for (auto* l : copy)
            f(l);
    }

    // In the parent's coordinates; frameToLocal and localToFrame convert points.
    CRect size;
    CRect mouseableArea;
    bool hasMouseableArea = false;
    int32_t autosizeFlags = kAutosizeNone;
    CView* parentView = nullptr;
    CFrame* parentFrame = nullptr;

private:
    SharedPointer<CBitmap> background;
    SharedPointer<CBitmap> disabledBackground;
    SharedPointer<CGraphicsPath> hitTestPath;
    // Each id maps to a copy of the bytes given to setAttribute.
    std::map<CViewAttributeID, std::vector<uint8_t>> attributes;
    // The pointers are raw, so each listener must unregister before it is destroyed.
    std::vector<IViewListener*> viewListeners;
    float alphaValue = 1.f;
    bool dirty = false;
    bool mouseEnabled = true;
    bool visible = true;
    bool transparent = false;
    bool wantsFocusFlag = false;
    bool wantsIdleFlag = false;
    bool attachedFlag = false;
};

} // namespace VSTGUI

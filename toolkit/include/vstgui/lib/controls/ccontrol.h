#pragma once

#include "vstgui/lib/controls/icontrollistener.h"
#include "vstgui/lib/cview.h"

#include <vector>

namespace VSTGUI {

// A view with a value in [min, max], a tag and a listener.
class CControl : public CView {
public:
    CControl(const CRect& size, IControlListener* listener = nullptr, int32_t tag = 0,
             CBitmap* pBackground = nullptr);
    CControl(const CControl& c);
    ~CControl() override;

    // Value: setValue clamps and neither notifies nor redraws.
    virtual void setValue(float val);
    virtual float getValue() const { return value; }
    virtual void setValueNormalized(float val);
    virtual float getValueNormalized() const;
    virtual void setMin(float val);
    virtual float getMin() const { return vmin; }
    virtual void setMax(float val);
    virtual float getMax() const { return vmax; }
    float getRange() const { return getMax() - getMin(); }
    virtual void setOldValue(float val) { oldValue = val; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() const { return defaultValue; }
    virtual void bounceValue();
    virtual void setWheelInc(float val) { wheelInc = val; }
    virtual float getWheelInc() const { return wheelInc; }

    virtual void setTag(int32_t val);
    virtual int32_t getTag() const { return tag; }
    virtual void setListener(IControlListener* l) { listener = l; }
    IControlListener* getListener() const { return listener; }
    void registerControlListener(IControlListener* l);
    void unregisterControlListener(IControlListener* l);

    // Tells the listener and the sub-listeners; does not redraw.
    virtual void valueChanged();
    // Edit brackets nest; the listener and the frame's editor hear the outer pair.
    virtual void beginEdit();
    virtual void endEdit();
    bool isEditing() const { return editing > 0; }

    bool isDirty() const override;
    void setDirty(bool val = true) override;

    // A left click with exactly kDefaultValueModifier resets the value to the
    // default (begin, value, changed, end). True when the click was such a click.
    bool checkDefaultValue(CButtonState button);

    void draw(CDrawContext* pContext) override = 0;

    static int32_t kZoomModifier;
    static int32_t kDefaultValueModifier;

protected:
    IControlListener* listener;
    std::vector<IControlListener*> subListeners;
    int32_t tag;
    float oldValue = 1.f;
    float defaultValue = 0.5f;
    float value = 0.f;
    float vmin = 0.f;
    float vmax = 1.f;
    float wheelInc = 0.1f;
    int32_t editing = 0;
};

} // namespace VSTGUI

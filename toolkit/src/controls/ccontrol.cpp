/*
 * Serves as the base control: it keeps a float value within [min, max], converts it to and from
 * the 0 to 1 range, and records the last drawn value to judge dirtiness. Notifications go first to
 * the primary listener and then to a copy of the sub-listener list. A nesting counter makes only
 * the outermost beginEdit/endEdit pair notify the listeners and the frame.
 */
#include "vstgui/lib/controls/ccontrol.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cframe.h"

#include <algorithm>

namespace VSTGUI {

int32_t CControl::kZoomModifier = kShift;
int32_t CControl::kDefaultValueModifier = kControl;

CControl::CControl(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* pBackground)
    : CView(size), listener(listener), tag(tag)
{
    if (pBackground)
        setBackground(pBackground);
}

CControl::CControl(const CControl& c)
    : CView(c),
      listener(c.listener),
      tag(c.tag),
      oldValue(c.oldValue),
      defaultValue(c.defaultValue),
      value(c.value),
      vmin(c.vmin),
      vmax(c.vmax),
      wheelInc(c.wheelInc)
{
}

CControl::~CControl() = default;

void CControl::setValue(float val)
{
    // std::clamp needs its low bound at or below its high bound. When max is below min, std::max
    // makes both bounds min, so the value becomes min.
    value = std::clamp(val, getMin(), std::max(getMin(), getMax()));
}

void CControl::setValueNormalized(float val)
{
    // With a zero range every input maps to min, and reading back gives 0.
    if (getRange() == 0.f) {
        setValue(getMin());
        return;
    }
    val = std::clamp(val, 0.f, 1.f);
    // For example, min 0, max 10 and 0.25 give 2.5.
    setValue(getMin() + val * getRange());
}

float CControl::getValueNormalized() const
{
    const float range = getRange();
    if (range == 0.f)
        return 0.f;
    return (getValue() - getMin()) / range;
}

void CControl::setMin(float val)
{
    vmin = val;
    bounceValue();
}

void CControl::setMax(float val)
{
    vmax = val;
    bounceValue();
}

void CControl::bounceValue()
{
    // If max is below min, the second check wins and the value ends at min.
    if (value > getMax())
        value = getMax();
    if (value < getMin())
        value = getMin();
}

void CControl::setTag(int32_t val)
{
    if (listener)
        listener->controlTagWillChange(this);
    tag = val;
    if (listener)
        listener->controlTagDidChange(this);
}

void CControl::registerControlListener(IControlListener* l)
{
    // Null pointers and duplicates are ignored, so each listener is notified once per event.
    if (l && std::find(subListeners.begin(), subListeners.end(), l) == subListeners.end())
        subListeners.push_back(l);
}

void CControl::unregisterControlListener(IControlListener* l)
{
    std::erase(subListeners, l);
}

void CControl::valueChanged()
{
    if (listener)
        listener->valueChanged(this);
    // Iterating a copy lets a listener unregister itself, or others, during the callback.
    auto subs = subListeners;
    for (auto* l : subs)
        l->valueChanged(this);
}

void CControl::beginEdit()
{
    // Nested calls only bump the counter, so listeners and the frame see one begin per outermost
    // edit.
    if (++editing != 1)
        return;
    if (listener)
        listener->controlBeginEdit(this);
    auto subs = subListeners;
    for (auto* l : subs)
        l->controlBeginEdit(this);
    if (CFrame* frame = getFrame())
        frame->beginEdit(tag);
}

void CControl::endEdit()
{
    // An endEdit without a matching beginEdit is ignored.
    if (editing == 0)
        return;
    if (--editing != 0)
        return;
    // End notifications run in reverse order of the begin ones: the frame first, then the
    // listeners.
    if (CFrame* frame = getFrame())
        frame->endEdit(tag);
    if (listener)
        listener->controlEndEdit(this);
    auto subs = subListeners;
    for (auto* l : subs)
        l->controlEndEdit(this);
}

bool CControl::isDirty() const
{
    return getValue() != oldValue || CView::isDirty();
}

void CControl::setDirty(bool val)
{
    CView::setDirty(val);
    if (val) {
        // Forcing the old value to differ from the current one keeps isDirty true. The value -1 is
        // used unless the current value is itself -1, in which case 0 is used.
        if (value != -1.f)
            oldValue = -1.f;
        else
            oldValue = 0.f;
    } else {
        oldValue = value;
    }
}

bool CControl::checkDefaultValue(CButtonState button)
{
    // Only a plain left click carrying exactly the default-value modifier counts. It returns true
    // even when the value already equals the default, so the click is consumed.
    if (button.getButtonState() != kLButton || button.getModifierState() != kDefaultValueModifier)
        return false;
    const float defaultValue = getDefaultValue();
    if (defaultValue != getValue()) {
        beginEdit();
        setValue(defaultValue);
        valueChanged();
        endEdit();
        setDirty();
    }
    return true;
}

} // namespace VSTGUI

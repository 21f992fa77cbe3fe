#pragma once

#include "vstgui/lib/cbuttonstate.h"
#include "vstgui/lib/vstguifwd.h"

namespace VSTGUI {

class IControlListener {
public:
    virtual ~IControlListener() = default;
    virtual void valueChanged(CControl* pControl) = 0;
    // Non-zero: the control must not handle this click.
    virtual int32_t controlModifierClicked(CControl* /*pControl*/, CButtonState /*button*/) { return 0; }
    virtual void controlBeginEdit(CControl* /*pControl*/) {}
    virtual void controlEndEdit(CControl* /*pControl*/) {}
    virtual void controlTagWillChange(CControl* /*pControl*/) {}
    virtual void controlTagDidChange(CControl* /*pControl*/) {}
};

} // namespace VSTGUI

#pragma once
// What the zoomable scroll view knows of its content.

#include "vstgui/lib/crect.h"

namespace qv1 {

class CQVScrollViewContentView {
public:
    virtual ~CQVScrollViewContentView() = default;
    // The content's natural size at zoom 1, as (0, 0, width, height).
    virtual VSTGUI::CRect getContentSize() = 0;
    // Whether the content shows its colours converted for the monitor.
    virtual void setColorConversionEnabled(bool on) = 0;
};

} // namespace qv1

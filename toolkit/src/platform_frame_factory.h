#pragma once
// Creates the native side of a frame (an X11 child window); null without a
// display or parent.

#include "vstgui/lib/platform/iplatformframe.h"

namespace VSTGUI {

SharedPointer<IPlatformFrame> createPlatformFrame(IPlatformFrameCallback* frame, const CRect& size, void* parent,
                                                  PlatformType parentType);

} // namespace VSTGUI

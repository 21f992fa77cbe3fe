#pragma once
// The drawn pop-up menu: a modal overlay over the whole frame.

#include "vstgui/lib/platform/iplatformframe.h"

namespace VSTGUI {

class COptionMenu;

void openGenericOptionMenu(CFrame* frame, COptionMenu* owner, const GenericOptionMenuTheme& theme);

} // namespace VSTGUI

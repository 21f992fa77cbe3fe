#pragma once
// What the file selector's portable part shares with its X11 side.

#include "vstgui/lib/cfileselector.h"

#include <functional>
#include <string>

namespace VSTGUI {

// "Description (*.ext)", or the description alone for an extension-less filter.
std::string fileSelectorFilterText(const CFileExtension& extension);
// The observer told of each own dialog window once it is shown; may be empty.
std::function<void(unsigned long)> fileSelectorShownObserver();

} // namespace VSTGUI

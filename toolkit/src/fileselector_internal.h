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
// The folder a dialog opens in: the selector's initial directory, else the
// user's home folder (never the host's working folder); no trailing "/".
std::string fileSelectorStartFolder(const CNewFileSelector& selector);
// A typed name made into the full path it stands for: "~" is the home
// folder, a relative name lies in folder; "." and ".." are resolved. Empty
// text stands for folder itself.
std::string fileSelectorFullPath(const std::string& typed, const std::string& folder);

} // namespace VSTGUI

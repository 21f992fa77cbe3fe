#include "shared/cutils_linux.h"

// The native alert and the screen query need the window layer; until it
// provides them, both answer as they do when no display is available.

namespace qv1 {

bool cutils_linux::alert_box(void*, std::string, std::string, std::string, std::string)
{
    return false;
}

void cutils_linux::get_screen_dimensions(void*, int& width, int& height)
{
    width = 0;
    height = 0;
}

} // namespace qv1

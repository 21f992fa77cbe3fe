/*
 * Loads a bundle bitmap and sets the scale factor of its platform bitmap when one was loaded.
 */
#include "CQVBitmap.h"

namespace qv1 {

CQVBitmap::CQVBitmap(const VSTGUI::CResourceDescription& description, double factor) : CBitmap(description)
{
    if (auto* platformBitmap = getPlatformBitmap())
        platformBitmap->setScaleFactor(factor);
}

} // namespace qv1

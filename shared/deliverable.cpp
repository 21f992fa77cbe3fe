#include "shared/deliverable.h"

namespace qv1 {

// Alone in its file so that a plug-in's own definition is taken instead.
[[gnu::weak]] const char* deliverable_identifier()
{
    return "Tonvane";
}

} // namespace qv1

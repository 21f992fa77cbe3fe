// The effect that Tonvaneofx wraps.

#include "ofx_adapter.h"

#include "shared/deliverable.h"
#include "tonvane/tonvane.h"

namespace qv1 {

const char* deliverable_identifier()
{
    return "Tonvaneofx";
}

} // namespace qv1

namespace tonvane_ofx {

std::shared_ptr<qv1::icomponent_v1> make_effect_component()
{
    return std::make_shared<qv1::tonvane>();
}

} // namespace tonvane_ofx

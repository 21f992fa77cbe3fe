/*
 * Makes the effect's component, a new tonvane object, for the adapter.
 */
#include "aex_commands.h"
#include "tonvane/tonvane.h"

namespace qv1 {

std::shared_ptr<icomponent_v1> make_effect_component()
{
    return std::make_shared<tonvane>();
}

} // namespace qv1

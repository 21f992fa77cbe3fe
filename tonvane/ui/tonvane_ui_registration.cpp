// Compiled into every binary that links the editor (an interface source of the
// editor target): a registration inside the static library itself would be
// passed over by the linker, since nothing refers to it by name.

#include "tonvane_ui.h"

namespace {

[[maybe_unused]] const bool registered = [] {
    qv1::register_tonvane_ui();
    return true;
}();

} // namespace

#pragma once
// Which plug-in binary the framework is linked into.

namespace qv1 {

// "Tonvaneofx" or "Tonvanepremiereae": each plug-in binary defines this
// function in its own sources (a definition inside a static library may be
// passed over by the linker). Binaries that do not (tests, tools) get "Tonvane".
const char* deliverable_identifier();

} // namespace qv1

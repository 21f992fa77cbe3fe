// The effect's state blob as hosts and presets hand it back: restored, the
// table rebuilt from it and pixels rendered. What the effect then stores must
// restore to itself.

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto effect = fuzz::fresh_effect();
    std::vector<std::uint8_t> blob(data, data + size);
    if (!effect->set_state(blob, true))
        return 0;
    fuzz::render_probes(*effect);

    const std::vector<std::uint8_t> stored = effect->get_state();
    auto again = fuzz::fresh_effect();
    std::vector<std::uint8_t> copy = stored;
    if (!again->set_state(copy, true))
        fuzz::fail("the effect refuses the state it stored itself");
    if (again->get_state() != stored)
        fuzz::fail("a stored state restores to another state");
    return 0;
}

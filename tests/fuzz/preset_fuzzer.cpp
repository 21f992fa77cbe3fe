// A preset file as the editor's menu reads it when the preset is picked: the
// rejection check, then the load into the effect, then a rendered table.

#include "fuzz_support.h"
#include "preset_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::write_scratch_file("preset.json", data, size);
    auto effect = fuzz::fresh_effect();
    qv1::preset_manager presets(effect);
    std::string reason;
    if (!presets.is_preset_rejected(path, reason) && presets.load_preset(path))
        fuzz::render_probes(*effect);
    return 0;
}

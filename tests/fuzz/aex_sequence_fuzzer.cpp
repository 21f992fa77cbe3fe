// Sequence data as a saved project hands it back to the After Effects
// plug-in: any bytes, restored through EntryPointFunc in the simulated host,
// then a frame rendered, the data flattened again and the instance set down.

#include "aex_host/sim_host.h"
#include "fuzz_support.h"

namespace {

// Loaded for the whole run and never unloaded: what a host keeps.
aexsim::plugin_module* plugin = nullptr;

aexsim::frame input_frame()
{
    aexsim::frame f = aexsim::frame::make(4, 2, 8);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            f.px8(x, y) = PF_Pixel8{255, static_cast<A_u_char>(40 + 50 * x), static_cast<A_u_char>(200 - 60 * y),
                                    static_cast<A_u_char>(90 + 30 * x + 20 * y)};
    return f;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string error;
    plugin = aexsim::plugin_module::load(TONVANE_AEX_BUNDLE, error).release();
    if (!plugin)
        fuzz::fail(error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A host per input: the plug-in's global set-down frees what the instance left.
    aexsim::sim_host host(plugin->entry(), aexsim::application::after_effects);
    host.set_iterate_threads(1);
    if (host.global_setup().err != PF_Err_NONE || host.params_setup().err != PF_Err_NONE)
        fuzz::fail("the plug-in does not set itself up");

    aexsim::command_result restored;
    aexsim::instance* inst = host.open(std::vector<std::uint8_t>(data, data + size), &restored);
    if (restored.err == PF_Err_NONE) {
        inst->input = input_frame();
        aexsim::frame output = aexsim::frame::make(inst->input.width, inst->input.height, 8);
        host.render_frame(inst, output);
        aexsim::command_result flattened;
        host.save(inst, &flattened);
        if (flattened.err != PF_Err_NONE)
            fuzz::fail("restored sequence data cannot be flattened again");
    }
    if (inst->sequence_data != nullptr)
        host.sequence_setdown(inst);
    host.global_setdown();
    return 0;
}

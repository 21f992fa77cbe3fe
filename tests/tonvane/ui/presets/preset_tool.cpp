// Stands in for one of the two plug-ins in the cross-plug-in preset test: it
// is linked with that plug-in's identifier and saves or loads one preset of
// the effect, in its own process, below $HOME.
//
//   preset_tool save NAME   saves the graded effect as NAME (never overwriting)
//   preset_tool load NAME   loads NAME into a fresh effect
//
// Prints key=value lines: identifier, folder, result, state (FNV-1a of the blob).

#include <cstdio>
#include <string>

#include "graded_effect.h"
#include "preset_manager.h"
#include "shared/deliverable.h"

namespace qv1 {

const char* deliverable_identifier()
{
    return PRESET_TOOL_DELIVERABLE;
}

} // namespace qv1

namespace {

unsigned state_hash(qv1::icomponent_v1& effect)
{
    const std::vector<std::uint8_t> state = effect.get_state();
    return qv1::make_uid(std::string_view(reinterpret_cast<const char*>(state.data()), state.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string command = argv[1];
    const std::string name = argv[2];

    std::shared_ptr<qv1::tonvane> effect;
    if (command == "save")
        effect = presets_test::make_graded_effect();
    else {
        effect = std::make_shared<qv1::tonvane>();
        effect->initialize(std::make_shared<qv1::chost_v1>(effect));
    }
    if (!effect)
        return 3;
    qv1::preset_manager presets(effect);
    const std::string folder = presets.get_preset_directory();
    std::printf("identifier=%s\nfolder=%s\n", effect->get_com_identifier().c_str(), folder.c_str());

    if (command == "save") {
        std::printf("result=%d\n", presets.save_preset(name, false));
    } else if (command == "load") {
        const std::string path = folder + "/" + name + ".json";
        std::string reason;
        const bool rejected = presets.is_preset_rejected(path, reason);
        std::printf("rejected=%d\nresult=%d\n", rejected ? 1 : 0, presets.load_preset(path) ? 1 : 0);
    } else
        return 2;
    std::printf("state=%08x\n", state_hash(*effect));
    return 0;
}

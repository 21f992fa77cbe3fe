// The plug-in's only entry: every host command goes to one handler. No
// exception leaves here: a handler's thrown int is its error number, memory
// exhaustion becomes the host's out-of-memory error and anything else its
// internal error.

#include "aex_commands.h"
#include "aex_globals.h"
#include "aex_host_interface.h"
#include "aex_sequence_data.h"
#include "shared/deliverable.h"

#include <new>

namespace qv1 {

// Returns a fixed identifier string for this deliverable.
const char* deliverable_identifier()
{
    return "Tonvanepremiereae";
}

namespace {

// Sends each host command to its handler and returns that handler's result. Commands with no
// handler succeed and do nothing. UserChangedParam's own result is dropped, so that command
// reports success unless it throws.
PF_Err dispatch(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                void* extra)
{
    switch (cmd) {
    case PF_Cmd_ABOUT:
        return About(in_data, out_data);
    case PF_Cmd_GLOBAL_SETUP:
        return GlobalSetup(in_data, out_data);
    case PF_Cmd_GLOBAL_SETDOWN:
        return GlobalSetdown(in_data);
    case PF_Cmd_PARAMS_SETUP:
        return ParamsSetup(in_data, out_data);
    case PF_Cmd_SEQUENCE_SETUP:
        return SequenceSetup(in_data, out_data);
    case PF_Cmd_SEQUENCE_RESETUP:
        return SequenceResetup(in_data, out_data);
    case PF_Cmd_SEQUENCE_FLATTEN:
        return SequenceFlatten(in_data, out_data);
    case PF_Cmd_SEQUENCE_SETDOWN:
        return SequenceSetdown(in_data, out_data);
    case PF_Cmd_DO_DIALOG:
        return DoDialog(in_data, out_data, params);
    case PF_Cmd_FRAME_SETUP:
        return FrameSetup(in_data, params);
    case PF_Cmd_RENDER:
        return Render(in_data, params, output);
    case PF_Cmd_FRAME_SETDOWN:
        return FrameSetdown(in_data);
    case PF_Cmd_USER_CHANGED_PARAM:
        UserChangedParam(in_data, out_data, params, output, static_cast<const PF_UserChangedParamExtra*>(extra));
        return PF_Err_NONE;
    case PF_Cmd_UPDATE_PARAMS_UI:
        return UpdateParamsUI(in_data, out_data, params);
    default:
        return PF_Err_NONE;
    }
}

// Lists the commands whose handlers are given out_data. The entry point refuses these commands
// when the host passes a null out_data.
bool needs_out_data(PF_Cmd cmd)
{
    switch (cmd) {
    case PF_Cmd_ABOUT:
    case PF_Cmd_GLOBAL_SETUP:
    case PF_Cmd_PARAMS_SETUP:
    case PF_Cmd_SEQUENCE_SETUP:
    case PF_Cmd_SEQUENCE_RESETUP:
    case PF_Cmd_SEQUENCE_FLATTEN:
    case PF_Cmd_SEQUENCE_SETDOWN:
    case PF_Cmd_DO_DIALOG:
    case PF_Cmd_UPDATE_PARAMS_UI:
        return true;
    default:
        return false;
    }
}

// Lists the commands whose handlers read the params array. A user-changed-param command counts
// only when it brings its extra record, since the handler returns at once without it.
bool needs_params(PF_Cmd cmd, const void* extra)
{
    switch (cmd) {
    case PF_Cmd_USER_CHANGED_PARAM:
        return extra != nullptr;  // without its record the command does nothing
    case PF_Cmd_DO_DIALOG:
    case PF_Cmd_FRAME_SETUP:
    case PF_Cmd_RENDER:
    case PF_Cmd_UPDATE_PARAMS_UI:
        return true;
    default:
        return false;
    }
}

} // namespace
} // namespace qv1

extern "C" __attribute__((visibility("default"))) PF_Err
EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
               void* extra)
{
    using namespace qv1;
    // Commands outside the known range, and the unused slot, succeed with no effect before any
    // pointer is checked.
    if (cmd < PF_Cmd_ABOUT || cmd > PF_Cmd_UPDATE_PARAMS_UI || cmd == PF_Cmd_UNUSED_0)
        return PF_Err_NONE;
    // A null pointer that a command needs becomes a bad-callback-parameter error rather than
    // reaching a handler. Render also needs the output layer.
    if (!in_data || (needs_out_data(cmd) && !out_data) || (needs_params(cmd, extra) && !params) ||
        (cmd == PF_Cmd_RENDER && !output))
        return PF_Err_BAD_CALLBACK_PARAM;
    try {
        return dispatch(cmd, in_data, out_data, params, output, extra);
    } catch (int err) {
        return err;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

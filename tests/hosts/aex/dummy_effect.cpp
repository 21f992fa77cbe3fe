// A tiny effect used only to check the simulated host: it exercises each
// host service the way a real effect would.

#include "pf_effect.h"
#include "pf_suites.h"

#include <cstring>
#include <string>

namespace {

// Returns null when the host gave no basic suite or refused the name and version, so each caller
// checks the result before use.
const void* acquire(PF_InData* in, const char* name, A_long version)
{
    const void* suite = nullptr;
    if (!in->pica_basicP || in->pica_basicP->AcquireSuite(name, version, &suite) != kSPNoError)
        return nullptr;
    return suite;
}

// Called only after the same name and version were acquired, so pica_basicP is set here.
void release(PF_InData* in, const char* name, A_long version)
{
    in->pica_basicP->ReleaseSuite(name, version);
}

// Alpha is kept, red becomes 255 minus the input red, green carries Amount from refcon and blue
// the row cut to a byte: red 40, Amount 50, row 300 gives red 215, green 50, blue 44.
PF_Err invert8(void* refcon, A_long, A_long y, PF_Pixel* in, PF_Pixel* out)
{
    auto amount = *static_cast<A_long*>(refcon);
    *out = PF_Pixel{in->alpha, static_cast<A_u_char>(255 - in->red), static_cast<A_u_char>(amount),
                    static_cast<A_u_char>(y)};
    return PF_Err_NONE;
}

// The 16-bit form subtracts from 32768, so red 1000 becomes 31768; Amount and row go into green
// and blue unscaled, so Amount 50 stays 50.
PF_Err invert16(void* refcon, A_long, A_long y, PF_Pixel16* in, PF_Pixel16* out)
{
    auto amount = *static_cast<A_long*>(refcon);
    *out = PF_Pixel16{in->alpha, static_cast<A_u_short>(32768 - in->red), static_cast<A_u_short>(amount),
                      static_cast<A_u_short>(y)};
    return PF_Err_NONE;
}

// Declares three parameters after the host's input layer; an error from add_param is returned at
// once, and the later parameters are not added.
PF_Err params_setup(PF_InData* in, PF_OutData* out)
{
    PF_ParamDef def{};
    def.param_type = PF_Param_SLIDER;
    std::strcpy(def.name, "Amount");
    def.u.sd.valid_max = def.u.sd.slider_max = 100;
    def.u.sd.value = def.u.sd.dephault = 50;
    // SUPERVISE makes the host send PF_Cmd_USER_CHANGED_PARAM when Amount changes, which
    // user_changed handles.
    def.flags = PF_ParamFlag_SUPERVISE;
    if (PF_Err err = in->inter.add_param(in->effect_ref, -1, &def))
        return err;

    std::string choices = "A|B|C";  // gone when this function returns
    def = PF_ParamDef{};
    def.param_type = PF_Param_POPUP;
    std::strcpy(def.name, "Mode");
    def.u.pd.num_choices = 3;
    def.u.pd.value = def.u.pd.dephault = 2;
    def.u.pd.u.namesptr = choices.c_str();
    if (PF_Err err = in->inter.add_param(in->effect_ref, -1, &def))
        return err;

    def = PF_ParamDef{};
    def.param_type = PF_Param_CHECKBOX;
    std::strcpy(def.name, "Invert");
    def.u.bd.u.nameptr = "On";
    if (PF_Err err = in->inter.add_param(in->effect_ref, -1, &def))
        return err;

    PF_CustomUIInfo ui{};
    ui.events = PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER | PF_CustomEFlag_EFFECT;
    in->inter.register_ui(in->effect_ref, &ui);
    // Four counts the input layer plus Amount, Mode and Invert, so params[1] is Amount, params[2]
    // Mode and params[3] Invert.
    out->num_params = 4;
    return PF_Err_NONE;
}

// Only an Amount change above 90 acts: 91 turns Invert on, while 90 or a change to another
// parameter returns at once. Invert is set both through the params array with a changed-value flag
// and through the AEGP stream of effect parameter 3.
PF_Err user_changed(PF_InData* in, PF_ParamDef* params[], const PF_UserChangedParamExtra* extra)
{
    if (!extra || extra->param_index != 1 || params[1]->u.sd.value <= 90)
        return PF_Err_NONE;
    params[3]->u.bd.value = 1;
    params[3]->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    auto* pfi = static_cast<const AEGP_PFInterfaceSuite1*>(acquire(in, kAEGPPFInterfaceSuite, 1));
    auto* streams = static_cast<const AEGP_StreamSuite9*>(acquire(in, kAEGPStreamSuite, 9));
    auto* effects = static_cast<const AEGP_EffectSuite1*>(acquire(in, kAEGPEffectSuite, 1));
    if (!pfi || !streams || !effects)
        return PF_Err_BAD_CALLBACK_PARAM;
    AEGP_EffectRefH effect = nullptr;
    AEGP_StreamRefH stream = nullptr;
    pfi->AEGP_GetNewEffectForEffect(0, in->effect_ref, &effect);
    streams->AEGP_GetNewEffectStreamByIndex(0, effect, 3, &stream);
    AEGP_StreamValue2 value{};
    value.streamH = stream;
    value.val.one_d = 1.0;
    streams->AEGP_SetStreamValue(0, stream, &value);
    streams->AEGP_DisposeStream(stream);
    effects->AEGP_DisposeEffect(effect);
    release(in, kAEGPPFInterfaceSuite, 1);
    release(in, kAEGPStreamSuite, 9);
    release(in, kAEGPEffectSuite, 1);
    return PF_Err_NONE;
}

} // namespace

extern "C" __attribute__((visibility("default"))) PF_Err
EntryPointFunc(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output,
               void* extra)
{
    switch (cmd) {
    case PF_Cmd_ABOUT:
        in->utils->ansi.sprintf(out->return_msg, "%s", "Dummy effect");
        return PF_Err_NONE;
    case PF_Cmd_GLOBAL_SETUP:
        out->my_version = PF_Version(2, 1, 0, 0, 3);
        // I_DO_DIALOG tells the host the effect answers the options command; the second flag lets
        // rendering change sequence data.
        out->out_flags = PF_OutFlag_I_DO_DIALOG;
        out->out_flags2 = PF_OutFlag2_MUTABLE_RENDER_SEQUENCE_DATA_SLOWER;
        return PF_Err_NONE;
    case PF_Cmd_PARAMS_SETUP:
        return params_setup(in, out);
    case PF_Cmd_SEQUENCE_SETUP: {
        auto* handles = static_cast<const PF_HandleSuite2*>(acquire(in, kPFHandleSuite, 2));
        if (!handles)
            return PF_Err_BAD_CALLBACK_PARAM;
        // The four-byte handle gets a fixed 32-bit tag and is unlocked before it is handed to the
        // host as sequence data.
        PF_Handle h = handles->host_new_handle(4);
        auto* p = static_cast<A_u_long*>(handles->host_lock_handle(h));
        *p = 0x64756d79;
        handles->host_unlock_handle(h);
        out->sequence_data = h;
        release(in, kPFHandleSuite, 2);
        return PF_Err_NONE;
    }
    case PF_Cmd_SEQUENCE_RESETUP: {
        auto* handles = static_cast<const PF_HandleSuite2*>(acquire(in, kPFHandleSuite, 2));
        if (!handles)
            return PF_Err_BAD_CALLBACK_PARAM;
        PF_Handle h = in->sequence_data;
        // Growing to 8 bytes may move the handle, so its address is passed and the result written
        // back to out; the resize error is returned after the suite is released.
        PF_Err err = handles->host_resize_handle(8, &h);
        out->sequence_data = h;
        release(in, kPFHandleSuite, 2);
        return err;
    }
    case PF_Cmd_SEQUENCE_SETDOWN: {
        auto* handles = static_cast<const PF_HandleSuite2*>(acquire(in, kPFHandleSuite, 2));
        if (!handles)
            return PF_Err_BAD_CALLBACK_PARAM;
        handles->host_dispose_handle(in->sequence_data);
        in->sequence_data = out->sequence_data = nullptr;
        release(in, kPFHandleSuite, 2);
        return PF_Err_NONE;
    }
    case PF_Cmd_RENDER: {
        // Amount is copied into a local so the refcon pointer stays valid for the whole iteration;
        // the output's DEEP flag picks the 16-bit callback.
        A_long amount = params[1]->u.sd.value;
        if (output->world_flags & PF_WorldFlag_DEEP)
            return in->utils->iterate16(in, 0, output->height, &params[0]->u.ld, nullptr, &amount, invert16,
                                        output);
        return in->utils->iterate(in, 0, output->height, &params[0]->u.ld, nullptr, &amount, invert8, output);
    }
    case PF_Cmd_USER_CHANGED_PARAM:
        return user_changed(in, params, static_cast<PF_UserChangedParamExtra*>(extra));
    case PF_Cmd_UPDATE_PARAMS_UI: {
        auto* utils = static_cast<const PF_ParamUtilsSuite3*>(acquire(in, kPFParamUtilsSuite, 3));
        if (!utils)
            return PF_Err_BAD_CALLBACK_PARAM;
        PF_ParamDef def = *params[2];
        // A copy of the Mode definition with the invisible flag set is sent back through the param
        // utils suite, which hides Mode.
        def.ui_flags |= PF_PUI_INVISIBLE;
        PF_Err err = utils->PF_UpdateParamUI(in->effect_ref, 2, &def);
        release(in, kPFParamUtilsSuite, 3);
        return err;
    }
    default:
        return PF_Err_NONE;
    }
}

#pragma once
// The command handlers that EntryPointFunc dispatches to (besides the
// sequence commands of aex_sequence_data.h).

#include "pf_effect.h"
#include "shared/icomponent_v1.h"

#include <memory>
#include <string>

namespace qv1 {

struct image;

PF_Err About(PF_InData* in_data, PF_OutData* out_data);
PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err GlobalSetdown(PF_InData* in_data);

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err SynchronizeComponentParameter(PF_InData* in_data, PF_ParamDef* def);
// The same for a component already found (frame set-up's loop).
void SynchronizeComponentParameter(icomponent_v1& component, const PF_ParamDef* def);
// Takes gRenderMutex for each read of the component; call it without the lock.
PF_Err SynchronizeHostParameters(PF_InData* in_data, PF_ParamDef* params[]);
PF_Err UserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                        const PF_UserChangedParamExtra* extra);
PF_Err UpdateParamsUI(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[]);
// Premiere Pro's hidden "ComponentStateHash": the byte sum of the state, modulo 32768.
A_long component_state_hash(icomponent_v1& component);

PF_Err FrameSetup(PF_InData* in_data, PF_ParamDef* params[]);
PF_Err Render(PF_InData* in_data, PF_ParamDef* params[], PF_LayerDef* output);
PF_Err FrameSetdown(PF_InData* in_data);
PF_Err ProcessPixel8(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out);
PF_Err ProcessPixel16(void* refcon, A_long x, A_long y, PF_Pixel16* in, PF_Pixel16* out);

PF_Err DoDialog(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[]);
// Fills destination with a float ARGB copy of source reduced to at most 1600
// pixels on its long side; an empty source gives an empty destination.
void PreparePreviewImage(image& destination, const image& source);

// The one place that names the effect class: a new effect component.
std::shared_ptr<icomponent_v1> make_effect_component();
// A new effect component with its host object, initialised.
std::shared_ptr<icomponent_v1> make_initialized_component();

// The host application's name and version number (CFBundle's packed form)
// when known, and its key window; Linux stand-ins, see host_application.cpp.
bool host_application_name(std::string& name);
bool host_application_version(std::uint32_t& packed_version);
void* host_key_window();
// Records the application's key window as the editor's parent when none is recorded yet.
void record_host_window();

} // namespace qv1

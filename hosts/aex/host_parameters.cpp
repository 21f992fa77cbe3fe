// The component's parameters as host parameters: publishing them, taking the
// host's values in, writing values changed inside the plug-in back out, and
// hiding disabled ones.

#include "aex_commands.h"
#include "aex_globals.h"
#include "aex_host_interface.h"
#include "aex_sequence_data.h"
#include "shared/cparameter_boolean_v1.h"
#include "shared/cparameter_color_v1.h"
#include "shared/cparameter_continuous_v1.h"
#include "shared/cparameter_integral_v1.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qv1 {

namespace {

constexpr const char* options_button_name = "Open GUI";
constexpr const char* effect_ui_suite_missing = "Couldn't load Effect UI suite.";
constexpr const char* state_hash_name = "ComponentStateHash";
constexpr const char* checkbox_label = "On";
// Bounds the Premiere state-hash slider: its range is 0 to 32767, and component_state_hash reduces
// its sum modulo this value.
constexpr A_long state_hash_modulus = 32768;

bool is_premiere(const PF_InData* in_data)
{
    return in_data->appl_id == PF_APPL_ID_PREMIERE;
}

// Truncates the name to PF_MAX_PARAM_NAME_LEN bytes before copying it into the record.
void set_name(PF_InData* in_data, PF_ParamDef& def, const std::string& name)
{
    std::string cut = name.substr(0, PF_MAX_PARAM_NAME_LEN);
    in_data->utils->ansi.strcpy(def.name, cut.c_str());
}

// Maps 0..1 to 0..255 by truncation, so 0.5 gives 127.5 and then 127. NaN and values at or below
// zero give 0; values that scale to 255 or more give 255.
A_u_char channel_byte(float c)
{
    float scaled = c * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<A_u_char>(static_cast<int>(scaled));
}

// "0|1|2": each value's text, bars between them.
std::string popup_choices(iparameter_v1& parameter, const param_value& p)
{
    // For a range 0..2 whose values read "0", "1" and "2", this gives "0|1|2". A value whose text
    // cannot be had adds nothing, and an empty text adds no bar. The loop counter is 64-bit, so a
    // maximum of INT32_MAX still ends the loop.
    std::string choices;
    for (std::int64_t v = p.min.i; v <= p.max.i; ++v) {
        param_value value = p;
        value.value.i = static_cast<std::int32_t>(v);
        std::string text;
        if (parameter.get_string_from_value(value, text, 2)) {
            choices += text;
            if (v != p.max.i && !text.empty())
                choices += "|";
        }
    }
    return choices;
}

// Fills a host record for component parameter i; false for a kind the host
// has no control for.
bool describe(PF_InData* in_data, iparameter_v1& parameter, int i, PF_ParamDef& def, std::string& choices)
{
    param_value p = parameter.get_param_value();
    def = PF_ParamDef{};
    // The host id is the component index i. Host parameters are appended in this order, after the
    // input layer.
    def.uu.id = i;
    // Supervised, so the host sends a user-changed-param command for edits to it.
    def.flags = PF_ParamFlag_SUPERVISE;
    // Bit 1 of the component's flags keeps the parameter out of the effect controls window.
    if (parameter.get_flags() & 1u)
        def.ui_flags = PF_PUI_NO_ECW_UI;
    switch (p.type) {
    case param_type_continuous: {
        float lo = p.min.f, hi = p.max.f, d = p.default_value.f;
        def.param_type = PF_Param_FLOAT_SLIDER;
        def.u.fs_d.value = d;
        def.u.fs_d.valid_min = def.u.fs_d.slider_min = lo;
        def.u.fs_d.valid_max = def.u.fs_d.slider_max = hi;
        def.u.fs_d.dephault = d;
        // A range of 100 or more shows one decimal, a narrower one two. For example, 0..1 gives 2
        // decimals and 0..100 gives 1.
        def.u.fs_d.precision = hi - lo >= 100.0f ? 1 : 2;
        def.u.fs_d.display_flags = PF_ValueDisplayFlag_NONE;
        def.u.fs_d.curve_tolerance = 0.05f;
        def.u.fs_d.useExponent = false;
        break;
    }
    case param_type_integral: {
        std::int32_t lo = p.min.i, hi = p.max.i, d = p.default_value.i;
        // Sixteen or more values become a slider, fewer a popup; the count is worked out in 64
        // bits so a full int32 range cannot overflow. For example, range 1..4 with default 2 gives
        // a popup of 4 choices, with choice 2 as default and value.
        if (static_cast<std::int64_t>(hi) - lo + 1 >= 16) {
            def.param_type = PF_Param_SLIDER;
            def.u.sd.value = def.u.sd.dephault = d;
            def.u.sd.valid_min = def.u.sd.slider_min = lo;
            def.u.sd.valid_max = def.u.sd.slider_max = hi;
        } else {
            def.param_type = PF_Param_POPUP;
            def.u.pd.num_choices = static_cast<A_short>(hi - lo + 1);
            def.u.pd.dephault = static_cast<A_short>(d - lo + 1);
            def.u.pd.value = d - lo + 1;
            choices = popup_choices(parameter, p);
            // namesptr points into the caller's choices string, so that string must outlive
            // add_param.
            def.u.pd.u.namesptr = choices.c_str();
        }
        break;
    }
    case param_type_boolean:
        def.param_type = PF_Param_CHECKBOX;
        def.u.bd.value = def.u.bd.dephault = p.default_value.b ? 1 : 0;
        def.u.bd.u.nameptr = checkbox_label;
        break;
    case param_type_color: {
        const param_argb& c = p.default_value.argb;
        def.param_type = PF_Param_COLOR;
        // Drops the default's alpha: the host colour is always created with alpha 255.
        def.u.cd.value = PF_Pixel{255, channel_byte(c.red), channel_byte(c.green), channel_byte(c.blue)};
        def.u.cd.dephault = def.u.cd.value;
        break;
    }
    default:
        // Any other kind gets no host control, and its caller adds nothing for it.
        return false;
    }
    set_name(in_data, def, parameter.get_name());
    return true;
}

struct terminate_at_exit {
    std::shared_ptr<icomponent_v1> component;
    // Expects a non-null component; make_initialized_component supplies it in ParamsSetup.
    ~terminate_at_exit() { component->terminate(); }
};

// A new effect reference for the running effect, disposed with the suite
// version the caller names.
class effect_reference {
public:
    effect_reference(AEGP_SuiteHandler& suites, PF_InData* in_data, bool version2)
    {
        // Both suites first, so that a missing one cannot strand a reference.
        const AEGP_PFInterfaceSuite1* pf = suites.PFInterfaceSuite1();
        // The dispose function comes from EffectSuite2 or EffectSuite1, chosen by the caller's
        // flag. A failed or null new reference leaves ref null, so nothing is disposed.
        dispose = version2 ? suites.EffectSuite2()->AEGP_DisposeEffect : suites.EffectSuite1()->AEGP_DisposeEffect;
        if (pf->AEGP_GetNewEffectForEffect(0, in_data->effect_ref, &ref) || !ref)
            ref = nullptr;
    }
    ~effect_reference()
    {
        if (ref)
            dispose(ref);
    }
    // Copying is deleted, so only one object ever disposes a given reference.
    effect_reference(const effect_reference&) = delete;
    effect_reference& operator=(const effect_reference&) = delete;
    AEGP_EffectRefH get() const { return ref; }

private:
    AEGP_EffectRefH ref = nullptr;
    A_Err (*dispose)(AEGP_EffectRefH) = nullptr;
};

// Owns one parameter stream of an effect and disposes it through the same suite. With no effect,
// the suite is never called, so a null suite is allowed in that case.
class stream_reference {
public:
    stream_reference(const AEGP_StreamSuite9* s, AEGP_EffectRefH effect, PF_ParamIndex index) : suite(s)
    {
        if (effect && (suite->AEGP_GetNewEffectStreamByIndex(0, effect, index, &stream) || !stream))
            stream = nullptr;
    }
    ~stream_reference()
    {
        if (stream)
            suite->AEGP_DisposeStream(stream);
    }
    stream_reference(const stream_reference&) = delete;
    stream_reference& operator=(const stream_reference&) = delete;
    AEGP_StreamRefH get() const { return stream; }

private:
    const AEGP_StreamSuite9* suite;
    AEGP_StreamRefH stream = nullptr;
};

// The host parameter at index takes value h: the stream first (when writing
// streams), then the record, marked changed, and a render is asked for.
A_Err write_host_value(const AEGP_StreamSuite9* streams, AEGP_StreamRefH stream, const AEGP_StreamVal2* stream_value,
                       PF_ParamDef& def, const PF_ParamDefUnion& h, ihost_v1& host)
{
    // Returns the stream write's error, but the record is still updated and a render scheduled
    // when that write fails.
    A_Err err = 0;
    if (stream && stream_value) {
        AEGP_StreamValue2 value{};
        value.streamH = stream;
        value.val = *stream_value;
        err = streams->AEGP_SetStreamValue(0, stream, &value);
    }
    def.u = h;
    def.uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    host.schedule_render();
    return err;
}

} // namespace

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data)
{
    // This component lives only for this command, to describe its parameters to the host.
    terminate_at_exit component{make_initialized_component()};
    int count = component.component->get_parameter_count();

    // Outside Premiere, the options button is renamed through the Effect UI suite. If that suite
    // is missing, an error message is shown and set-up continues.
    if (!is_premiere(in_data)) {
        const void* suite = nullptr;
        SPBasicSuite* basic = in_data->pica_basicP;
        if (basic && basic->AcquireSuite(kPFEffectUISuite, kPFEffectUISuiteVersion1, &suite) == kSPNoError &&
            suite) {
            static_cast<const PF_EffectUISuite1*>(suite)->PF_SetOptionsButtonName(in_data->effect_ref,
                                                                                 options_button_name);
            basic->ReleaseSuite(kPFEffectUISuite, kPFEffectUISuiteVersion1);
        } else {
            out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
            in_data->utils->ansi.sprintf(out_data->return_msg, "%s", effect_ui_suite_missing);
        }
    }

    // Component parameter i becomes host parameter i+1, because host index 0 is the input layer.
    // Null parameters and kinds with no host control are skipped.
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<iparameter_v1> parameter = component.component->get_parameter(i);
        if (!parameter)
            continue;
        PF_ParamDef def;
        std::string choices;
        if (!describe(in_data, *parameter, i, def, choices))
            continue;
        // An index of -1 appends the parameter. Any host error ends set-up and is returned.
        if (PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def))
            return err;
    }

    if (!is_premiere(in_data)) {
        // After Effects gets custom UI events in the comp, layer and effect panels. num_params
        // counts the input layer plus count.
        PF_CustomUIInfo ui{};
        ui.events = PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER | PF_CustomEFlag_EFFECT;
        in_data->inter.register_ui(in_data->effect_ref, &ui);
        out_data->num_params = count + 1;
    } else {
        // Premiere gets one extra slider after the component's parameters, at host index count+1,
        // kept out of the effect controls window. SynchronizeHostParameters writes the state hash
        // into it, and num_params counts it.
        PF_ParamDef def{};
        def.param_type = PF_Param_SLIDER;
        def.uu.id = count;
        def.ui_flags = PF_PUI_NO_ECW_UI;
        def.flags = PF_ParamFlag_SUPERVISE;
        def.u.sd.valid_min = def.u.sd.slider_min = 0;
        def.u.sd.valid_max = def.u.sd.slider_max = state_hash_modulus - 1;
        set_name(in_data, def, state_hash_name);
        if (PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def))
            return err;
        out_data->num_params = count + 2;
    }
    return PF_Err_NONE;
}

// Finds the component parameter by a uid made from the host name, taking its bytes up to the first
// zero within the field, and copies the host value into it. A missing match, or a parameter class
// that does not fit the host type, is ignored.
void SynchronizeComponentParameter(icomponent_v1& component, const PF_ParamDef* def)
{
    if (!def)
        return;
    std::shared_ptr<iparameter_v1> parameter =
        component.get_parameter(make_uid(std::string_view(def->name, strnlen(def->name, sizeof def->name))));
    if (!parameter)
        return;
    switch (def->param_type) {
    case PF_Param_SLIDER:
        if (auto* p = dynamic_cast<cparameter_integral_v1*>(parameter.get()))
            p->set_value(def->u.sd.value, true);
        break;
    case PF_Param_CHECKBOX:
        if (auto* p = dynamic_cast<cparameter_boolean_v1*>(parameter.get()))
            p->set_value(def->u.bd.value != 0, true);
        break;
    case PF_Param_COLOR:
        if (auto* p = dynamic_cast<cparameter_color_v1*>(parameter.get())) {
            const PF_Pixel& c = def->u.cd.value;
            // Host colour bytes become 0..1 floats by dividing by 255, alpha included.
            p->set_value(param_argb{c.alpha / 255.0f, c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f}, true);
        }
        break;
    case PF_Param_POPUP:
        if (auto* p = dynamic_cast<cparameter_integral_v1*>(parameter.get()))
            p->set_value(def->u.pd.value + p->get_param_value().min.i - 1, true);
        break;
    case PF_Param_FLOAT_SLIDER:
        if (auto* p = dynamic_cast<cparameter_continuous_v1*>(parameter.get()))
            p->set_value(static_cast<float>(def->u.fs_d.value), true);
        break;
    default:
        break;
    }
}

// Looks up this instance's component, returns any lookup error, and otherwise copies the record's
// value in.
PF_Err SynchronizeComponentParameter(PF_InData* in_data, PF_ParamDef* def)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    std::shared_ptr<icomponent_v1> component;
    if (PF_Err err = find_component(suites, in_data, component))
        return err;
    SynchronizeComponentParameter(*component, def);
    return PF_Err_NONE;
}

// Sums every state byte and takes the sum modulo 32768. For example, bytes 200 and 100 give 300,
// and a sum of 40000 gives 7232.
A_long component_state_hash(icomponent_v1& component)
{
    std::uint64_t sum = 0;
    for (std::uint8_t b : component.get_state())
        sum += b;
    return static_cast<A_long>(sum % state_hash_modulus);
}

PF_Err SynchronizeHostParameters(PF_InData* in_data, PF_ParamDef* params[])
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    std::shared_ptr<icomponent_v1> found;
    // With no component or no adapter host there is nothing to write, and the call succeeds.
    if (find_component(suites, in_data, found))
        return PF_Err_NONE;
    icomponent_v1& component = *found;
    auto host = std::dynamic_pointer_cast<aex_host_interface>(component.get_host());
    if (!host)
        return PF_Err_NONE;

    // Streams are used only when an effect reference was obtained. Otherwise only the parameter
    // records change.
    effect_reference effect(suites, in_data, false);
    const AEGP_StreamSuite9* streams = effect.get() ? suites.StreamSuite9() : nullptr;
    A_Err result = 0;
    // Drains the adapter's dirty list until it returns -1. Component index i is written to host
    // index i+1.
    for (std::int32_t i = host->pop_dirty_param(); i != -1; i = host->pop_dirty_param()) {
        std::shared_ptr<iparameter_v1> parameter = component.get_parameter(i);
        PF_ParamIndex index = i + 1;
        // An index past the host's count, or with no record, is taken off the list without being
        // written.
        if (!parameter || index >= in_data->num_params || !params[index])
            continue;
        param_value p;
        {
            // The value is read under gRenderMutex, the lock that frame set-up holds when it
            // writes these parameters.
            std::lock_guard lock(gRenderMutex);
            p = parameter->get_param_value();
        }
        PF_ParamDef& def = *params[index];
        stream_reference stream(streams, effect.get(), index);
        PF_ParamDefUnion h = def.u;
        AEGP_StreamVal2 value{};
        bool write_stream = true;
        switch (def.param_type) {
        case PF_Param_SLIDER:
            // Each case skips a value the host already has. Otherwise it builds the new record
            // union h and the stream value.
            if (def.u.sd.value == p.value.i)
                continue;
            h.sd.value = p.value.i;
            value.one_d = h.sd.value;
            break;
        case PF_Param_CHECKBOX:
            if (def.u.bd.value == (p.value.b ? 1 : 0))
                continue;
            h.bd.value = p.value.b ? 1 : 0;
            // When the checkbox is on, its stream gets a random value from 1 to 256; when off, it
            // gets 0.
            value.one_d = h.bd.value ? (std::rand() & 0xff) + 1 : 0.0;
            break;
        case PF_Param_COLOR: {
            const param_argb& c = p.value.argb;
            PF_Pixel old = def.u.cd.value;
            PF_Pixel now{channel_byte(c.alpha), channel_byte(c.red), channel_byte(c.green), channel_byte(c.blue)};
            if (std::memcmp(&old, &now, sizeof now) == 0)
                continue;
            h.cd.value = now;
            value.color = AEGP_ColorVal{c.alpha, c.red, c.green, c.blue};
            // The stream is left alone when every float channel equals its old byte divided by
            // 255. That happens when the bytes differ only because channel_byte truncates; the
            // record still takes the new bytes.
            write_stream = c.alpha != old.alpha / 255.0f || c.red != old.red / 255.0f ||
                           c.green != old.green / 255.0f || c.blue != old.blue / 255.0f;
            break;
        }
        case PF_Param_POPUP:
            // Popup choices are 1-based: value 7 with a minimum of 5 is choice 3.
            if (def.u.pd.value == p.value.i - p.min.i + 1)
                continue;
            h.pd.value = p.value.i - p.min.i + 1;
            value.one_d = h.pd.value;
            break;
        case PF_Param_FLOAT_SLIDER:
            if (def.u.fs_d.value == static_cast<double>(p.value.f))
                continue;
            h.fs_d.value = p.value.f;
            value.one_d = h.fs_d.value;
            break;
        default:
            continue;
        }
        // result keeps only the error of the last write.
        result = write_host_value(streams, stream.get(), write_stream ? &value : nullptr, def, h, *host);
    }

    // In Premiere the hash slider is also brought up to date, at the index ParamsSetup gave it.
    if (is_premiere(in_data)) {
        PF_ParamIndex index = component.get_parameter_count() + 1;
        if (index < in_data->num_params && params[index]) {
            A_long hash;
            {
                std::lock_guard lock(gRenderMutex);
                hash = component_state_hash(component);
            }
            PF_ParamDef& def = *params[index];
            if (def.u.sd.value != hash) {
                stream_reference stream(streams, effect.get(), index);
                PF_ParamDefUnion h = def.u;
                h.sd.value = hash;
                AEGP_StreamVal2 value{};
                value.one_d = hash;
                result = write_host_value(streams, stream.get(), &value, def, h, *host);
            }
        }
    }
    return result;
}

PF_Err UserChangedParam(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[], PF_LayerDef*,
                        const PF_UserChangedParamExtra* extra)
{
    if (!extra)
        return PF_Err_NONE;
    PF_ParamIndex index = extra->param_index;
    // An index outside the host's parameter count is ignored.
    if (index < 0 || index >= in_data->num_params)
        return PF_Err_NONE;
    {
        // Frame set-up on a render thread writes the same parameters under
        // this lock. It is not held across the host's stream calls below, so
        // a host that calls back into the plug-in from them cannot deadlock.
        std::lock_guard lock(gRenderMutex);
        // A component-lookup error from this call is not returned.
        SynchronizeComponentParameter(in_data, params[index]);
    }
    // Writes back what the component changed in response, along with the Premiere hash. Its result
    // is dropped, so the command reports success.
    SynchronizeHostParameters(in_data, params);
    return PF_Err_NONE;
}

PF_Err UpdateParamsUI(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[])
{
    // Asks for a UI refresh even when no component is found.
    out_data->out_flags |= PF_OutFlag_REFRESH_UI;
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    std::shared_ptr<icomponent_v1> component;
    if (find_component(suites, in_data, component))
        return PF_Err_NONE;
    auto host = std::dynamic_pointer_cast<aex_host_interface>(component->get_host());
    if (!host)
        return PF_Err_NONE;
    int count = component->get_parameter_count();
    PF_Err result = PF_Err_NONE;
    for (int k = 0; k < count; ++k) {
        PF_ParamIndex index = k + 1;
        // Stops at the first component index that has no host record.
        if (index >= in_data->num_params || !params[index])
            break;
        bool hidden = !host->is_enabled(k);
        if (is_premiere(in_data)) {
            PF_ParamDef& def = *params[index];
            // Premiere toggles the invisible flag only when it differs from the wanted state, then
            // pushes the record back. result keeps only the last push's error.
            if (((def.ui_flags & PF_PUI_INVISIBLE) != 0) != hidden)
                def.ui_flags ^= PF_PUI_INVISIBLE;
            result = suites.ParamUtilsSuite3()->PF_UpdateParamUI(in_data->effect_ref, index, &def);
        } else {
            // After Effects makes a new effect reference for each parameter, disposed through
            // EffectSuite2. A failed reference skips that parameter.
            effect_reference effect(suites, in_data, true);
            if (!effect.get())
                continue;
            const AEGP_StreamSuite7* streams = suites.StreamSuite7();
            const AEGP_DynamicStreamSuite5* dynamic = suites.DynamicStreamSuite5();
            AEGP_StreamRefH stream = nullptr;
            result = streams->AEGP_GetNewEffectStreamByIndex(0, effect.get(), index, &stream);
            // The hidden flag is set only when the stream was obtained without error. Any stream
            // handed back is disposed either way.
            if (!result && stream)
                result = dynamic->AEGP_SetDynamicStreamFlag(stream, AEGP_DynStreamFlag_HIDDEN, false, hidden);
            if (stream)
                streams->AEGP_DisposeStream(stream);
        }
    }
    return result;
}

} // namespace qv1

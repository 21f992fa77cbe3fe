// The two describe actions: the effect's identity, its clips and one host
// parameter per component parameter, after the adapter's own two.

#include "ofx_adapter.h"
#include "ofx_host_interface.h"

#include "shared/iparameter_v1.h"

namespace tonvane_ofx {

namespace {

// The script name and the label are both the component parameter's name, so scripts and the UI use
// one string. The secret flag is written only when set.
void set_script_name_and_label(OfxPropertySetHandle props, const std::string& name, bool secret)
{
    const auto* ps = gHostSuites->property;
    ps->propSetString(props, kOfxParamPropScriptName, 0, name.c_str());
    ps->propSetString(props, kOfxPropLabel, 0, name.c_str());
    if (secret)
        ps->propSetInt(props, kOfxParamPropSecret, 0, 1);
}

// These overloads are picked by T in define_numeric: double values go through propSetDouble and
// int values through propSetInt, so each property matches its parameter's type.
void set_number(OfxPropertySetHandle props, const char* name, double value)
{
    gHostSuites->property->propSetDouble(props, name, 0, value);
}

void set_number(OfxPropertySetHandle props, const char* name, int value)
{
    gHostSuites->property->propSetInt(props, name, 0, value);
}

// A double or integer parameter whose range is also its slider's range.
template <class T>
void define_numeric(OfxParamSetHandle params, const char* type, const std::string& name, T def, T min, T max,
                    bool secret)
{
    OfxPropertySetHandle props = nullptr;
    // When the host refuses the definition or gives no property set, the parameter is skipped
    // without any error.
    if (gHostSuites->parameter->paramDefine(params, type, name.c_str(), &props) != kOfxStatOK || !props)
        return;
    set_number(props, kOfxParamPropDefault, def);
    set_number(props, kOfxParamPropMin, min);
    set_number(props, kOfxParamPropMax, max);
    set_number(props, kOfxParamPropDisplayMin, min);
    set_number(props, kOfxParamPropDisplayMax, max);
    set_script_name_and_label(props, name, secret);
}

// Maps each component parameter type to an OpenFX parameter type. Any type other than the four
// below defines nothing.
void define_parameter(OfxParamSetHandle params, qv1::iparameter_v1& parameter)
{
    const auto* ps = gHostSuites->property;
    const auto* pm = gHostSuites->parameter;
    const qv1::param_value v = parameter.get_param_value();
    const std::string name = parameter.get_name();
    const bool secret = (parameter.get_flags() & qv1::param_flag_hidden) != 0;
    OfxPropertySetHandle props = nullptr;
    switch (parameter.get_type()) {
    case qv1::param_type_continuous:
        // The component's float values are widened to double for a double parameter.
        define_numeric(params, kOfxParamTypeDouble, name, double(v.default_value.f), double(v.min.f),
                       double(v.max.f), secret);
        break;
    case qv1::param_type_integral:
        define_numeric(params, kOfxParamTypeInteger, name, v.default_value.i, v.min.i, v.max.i, secret);
        break;
    case qv1::param_type_boolean:
        if (pm->paramDefine(params, kOfxParamTypeBoolean, name.c_str(), &props) != kOfxStatOK || !props)
            return;
        ps->propSetInt(props, kOfxParamPropDefault, 0, v.default_value.b ? 1 : 0);
        set_script_name_and_label(props, name, secret);
        break;
    case qv1::param_type_color: {
        if (pm->paramDefine(params, kOfxParamTypeRGBA, name.c_str(), &props) != kOfxStatOK || !props)
            return;
        const qv1::param_argb& c = v.default_value.argb;
        // The component's ARGB default is reordered into the RGBA order that the RGBA parameter's
        // default takes.
        const double rgba[4] = {c.red, c.green, c.blue, c.alpha};
        ps->propSetDoubleN(props, kOfxParamPropDefault, 4, rgba);
        set_script_name_and_label(props, name, false);
        break;
    }
    default:
        break;
    }
}

} // namespace

// The descriptor's property set; the host's status when it has none to give.
OfxStatus descriptor_properties(OfxImageEffectHandle descriptor, OfxPropertySetHandle& props)
{
    // props is cleared first, so on any error the caller never sees a stale handle.
    props = nullptr;
    if (descriptor == nullptr)
        return kOfxStatErrBadHandle;
    // handed_out turns an OK answer with no property set into kOfxStatErrBadHandle.
    return handed_out(gHostSuites->image_effect->getPropertySet(descriptor, &props), props);
}

OfxStatus Describe(OfxImageEffectHandle descriptor)
{
    // With no describe component there is nothing to describe, so this fails before touching the
    // host.
    if (!gDescribeComponent)
        return kOfxStatFailed;
    OfxPropertySetHandle props = nullptr;
    if (const OfxStatus status = descriptor_properties(descriptor, props); status != kOfxStatOK) {
        log_format("Cannot describe: the descriptor's property set failed with {0}", status);
        return status;
    }
    // initialize appends the effect's parameters: a repeated describe gets a
    // fresh describe component instead, so each parameter is described once.
    if (gDescribeComponent->get_parameter_count() > 0)
        gDescribeComponent = make_effect_component();
    {
        // The host interface is held here only for the initialize call; after the block it lives
        // on only through any reference the component keeps.
        auto host = std::make_shared<qv1::ofx_host_interface>(gDescribeComponent);
        gDescribeComponent->initialize(host);
    }
    const auto* ps = gHostSuites->property;
    const std::string label = gDescribeComponent->get_name();
    const std::string grouping = gDescribeComponent->get_vendor();
    // Only float pixels are offered, at a single depth for all clips, and only in the filter
    // context.
    ps->propSetInt(props, kOfxImageEffectPropSupportsMultipleClipDepths, 0, 0);
    ps->propSetString(props, kOfxImageEffectPropSupportedPixelDepths, 0, kOfxBitDepthFloat);
    ps->propSetString(props, kOfxPropLabel, 0, label.c_str());
    ps->propSetString(props, kOfxImageEffectPluginPropGrouping, 0, grouping.c_str());
    ps->propSetString(props, kOfxImageEffectPropSupportedContexts, 0, kOfxImageEffectContextFilter);
    return kOfxStatOK;
}

OfxStatus DescribeInContext(OfxImageEffectHandle descriptor)
{
    const auto* ie = gHostSuites->image_effect;
    const auto* ps = gHostSuites->property;
    const auto* pm = gHostSuites->parameter;
    if (descriptor == nullptr)
        return kOfxStatErrBadHandle;
    // Both clips are mandatory in the filter context: without either the
    // effect cannot render.
    for (const char* clip : {kOfxImageEffectOutputClipName, kOfxImageEffectSimpleSourceClipName}) {
        OfxPropertySetHandle props = nullptr;
        if (const OfxStatus status = handed_out(ie->clipDefine(descriptor, clip, &props), props);
            status != kOfxStatOK) {
            log_format("Cannot define the clip {0}: {1}", clip, status);
            return status;
        }
        // RGBA is the only pixel layout offered on both the output and the source clip.
        ps->propSetString(props, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA);
    }
    // This is checked after the clips are defined, so the clips exist even when the describe fails
    // here.
    if (!gDescribeComponent)
        return kOfxStatFailed;
    const int count = gDescribeComponent->get_parameter_count();
    OfxParamSetHandle params = nullptr;
    // getParamSet goes through handed_out, so an OK answer without a set fails here instead of
    // being passed on to paramDefine.
    if (const OfxStatus status = handed_out(ie->getParamSet(descriptor, &params), params); status != kOfxStatOK) {
        log_format("Cannot describe the parameters: the parameter set failed with {0}", status);
        return status;
    }

    OfxPropertySetHandle props = nullptr;
    // With evaluate-on-change off, pressing the button does not make the host render again. A
    // failed definition is ignored, unlike a failed clip.
    if (pm->paramDefine(params, kOfxParamTypePushButton, open_gui_param, &props) == kOfxStatOK && props)
        ps->propSetInt(props, kOfxParamPropEvaluateOnChange, 0, 0);
    props = nullptr;
    // The state parameter is hidden from the UI and persistent, so the host saves it with the
    // project.
    if (pm->paramDefine(params, kOfxParamTypeCustom, state_param, &props) == kOfxStatOK && props) {
        ps->propSetInt(props, kOfxParamPropSecret, 0, 1);
        ps->propSetInt(props, kOfxParamPropPersistant, 0, 1);
    }
    // Component parameters come after the adapter's two, in index order. An index that yields no
    // parameter is skipped.
    for (int i = 0; i < count; ++i)
        if (auto parameter = gDescribeComponent->get_parameter(i))
            define_parameter(params, *parameter);
    return kOfxStatOK;
}

} // namespace tonvane_ofx

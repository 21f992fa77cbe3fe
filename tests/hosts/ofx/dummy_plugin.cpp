// A tiny filter for testing the test host on its own: scales RGB by "Gain",
// keeps a custom text parameter and logs every action to the system log.

#include "sdk/ofx_image_effect.h"
#include "sdk/ofx_param.h"
#include "sdk/ofx_property.h"

#include <syslog.h>

#include <cstring>
#include <string>

namespace {

// The host pointer is stored by set_host before any action. The three suite pointers are filled in
// by the load action, and every later action calls through them without checking, so describe,
// describe-in-context and render rely on load having returned kOfxStatOK.
OfxHost* host = nullptr;
const OfxImageEffectSuiteV1* effects = nullptr;
const OfxPropertySuiteV1* props = nullptr;
const OfxParameterSuiteV1* params = nullptr;

// Defines the two RGBA clips through one handle variable, then a double "Gain" with default 2 and
// minimum 0, and a custom "Note" flagged secret. Only the paramDefine statuses are checked; a
// failed define just skips setting that parameter's properties.
OfxStatus describe_in_context(OfxImageEffectHandle effect)
{
    OfxPropertySetHandle clip = nullptr;
    effects->clipDefine(effect, "Output", &clip);
    props->propSetString(clip, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA);
    effects->clipDefine(effect, "Source", &clip);
    props->propSetString(clip, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA);
    OfxParamSetHandle set = nullptr;
    effects->getParamSet(effect, &set);
    OfxPropertySetHandle p = nullptr;
    if (params->paramDefine(set, kOfxParamTypeDouble, "Gain", &p) == kOfxStatOK) {
        props->propSetDouble(p, kOfxParamPropDefault, 0, 2.0);
        props->propSetDouble(p, kOfxParamPropMin, 0, 0.0);
    }
    if (params->paramDefine(set, kOfxParamTypeCustom, "Note", &p) == kOfxStatOK)
        props->propSetInt(p, kOfxParamPropSecret, 0, 1);
    return kOfxStatOK;
}

// Gets the render time and the window as x1, y1, x2, y2. Gain stays 1 if its handle cannot be
// found, and Note is logged only when its handle and value are both obtained and the value is
// non-null.
OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle in)
{
    double time = 0;
    props->propGetDouble(in, kOfxPropTime, 0, &time);
    int window[4] = {};
    props->propGetIntN(in, kOfxImageEffectPropRenderWindow, 4, window);
    OfxParamSetHandle set = nullptr;
    effects->getParamSet(effect, &set);
    OfxParamHandle gain_param = nullptr;
    double gain = 1;
    if (params->paramGetHandle(set, "Gain", &gain_param, nullptr) == kOfxStatOK)
        params->paramGetValueAtTime(gain_param, time, &gain);
    OfxParamHandle note_param = nullptr;
    char* note = nullptr;
    if (params->paramGetHandle(set, "Note", &note_param, nullptr) == kOfxStatOK &&
        params->paramGetValue(note_param, &note) == kOfxStatOK && note)
        syslog(LOG_NOTICE, "note: %s", note);

    OfxImageClipHandle source_clip = nullptr, output_clip = nullptr;
    effects->clipGetHandle(effect, "Source", &source_clip, nullptr);
    effects->clipGetHandle(effect, "Output", &output_clip, nullptr);
    OfxPropertySetHandle src = nullptr, dst = nullptr;
    // When the source image fails there is nothing to release yet; when the output fails, the
    // source already fetched is released before the failure is returned.
    if (effects->clipGetImage(source_clip, time, nullptr, &src) != kOfxStatOK)
        return kOfxStatFailed;
    if (effects->clipGetImage(output_clip, time, nullptr, &dst) != kOfxStatOK) {
        effects->clipReleaseImage(src);
        return kOfxStatFailed;
    }
    void* src_data = nullptr;
    void* dst_data = nullptr;
    int sb[4], db[4], src_rb = 0, dst_rb = 0;
    props->propGetPointer(src, kOfxImagePropData, 0, &src_data);
    props->propGetPointer(dst, kOfxImagePropData, 0, &dst_data);
    props->propGetIntN(src, kOfxImagePropBounds, 4, sb);
    props->propGetIntN(dst, kOfxImagePropBounds, 4, db);
    props->propGetInt(src, kOfxImagePropRowBytes, 0, &src_rb);
    props->propGetInt(dst, kOfxImagePropRowBytes, 0, &dst_rb);
    // Each pixel is found from its own image's bounds origin and row bytes, at 16 bytes per pixel
    // (four floats). For example, x = 5 with bounds x1 = 2 lands 48 bytes into the row. The row
    // product is taken in ptrdiff_t width.
    for (int y = window[1]; y < window[3]; ++y)
        for (int x = window[0]; x < window[2]; ++x) {
            const auto* s = reinterpret_cast<const float*>(static_cast<const char*>(src_data) +
                                                           std::ptrdiff_t(y - sb[1]) * src_rb + (x - sb[0]) * 16);
            auto* d = reinterpret_cast<float*>(static_cast<char*>(dst_data) + std::ptrdiff_t(y - db[1]) * dst_rb +
                                               (x - db[0]) * 16);
            // RGB is scaled in double and narrowed back to float; alpha is copied unchanged.
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<float>(s[c] * gain);
            d[3] = s[3];
        }
    // After the pass, "rendered" is written into Note, but only when its handle was found earlier
    // in this call.
    if (note_param)
        params->paramSetValue(note_param, "rendered");
    effects->clipReleaseImage(src);
    effects->clipReleaseImage(dst);
    return kOfxStatOK;
}

// Every action is logged before dispatch by string comparison. The handle is cast to an effect for
// all actions, and any action not matched here gets kOfxStatReplyDefault.
OfxStatus main_entry(const char* action, const void* handle, OfxPropertySetHandle in, OfxPropertySetHandle)
{
    syslog(LOG_NOTICE, "dummy: %s", action);
    auto effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
    if (std::strcmp(action, kOfxActionLoad) == 0) {
        // Load fetches version 1 of each suite and reports a missing host feature if any of the
        // three is null.
        effects = static_cast<const OfxImageEffectSuiteV1*>(host->fetchSuite(host->host, kOfxImageEffectSuite, 1));
        props = static_cast<const OfxPropertySuiteV1*>(host->fetchSuite(host->host, kOfxPropertySuite, 1));
        params = static_cast<const OfxParameterSuiteV1*>(host->fetchSuite(host->host, kOfxParameterSuite, 1));
        return effects && props && params ? kOfxStatOK : kOfxStatErrMissingHostFeature;
    }
    if (std::strcmp(action, kOfxActionDescribe) == 0) {
        // The plugin describes itself as "Dummy", in the filter context only, at float depth only.
        OfxPropertySetHandle p = nullptr;
        effects->getPropertySet(effect, &p);
        props->propSetString(p, kOfxPropLabel, 0, "Dummy");
        props->propSetString(p, kOfxImageEffectPropSupportedContexts, 0, kOfxImageEffectContextFilter);
        props->propSetString(p, kOfxImageEffectPropSupportedPixelDepths, 0, kOfxBitDepthFloat);
        return kOfxStatOK;
    }
    if (std::strcmp(action, kOfxImageEffectActionDescribeInContext) == 0)
        return describe_in_context(effect);
    if (std::strcmp(action, kOfxImageEffectActionRender) == 0)
        return render(effect, in);
    return kOfxStatReplyDefault;
}

void set_host(OfxHost* h) { host = h; }

// The plugin record holds the image-effect API at API version 1, the identifier, plugin version
// 1.0, and the set-host and main entry functions.
OfxPlugin record = {kOfxImageEffectPluginApi, 1, "org.tonvane.dummy", 1, 0, set_host, main_entry};

} // namespace

// These are the exported entry points of the binary. There is one plugin: index 0 gives the record
// and any other index gives null.
extern "C" __attribute__((visibility("default"))) int OfxGetNumberOfPlugins() { return 1; }
extern "C" __attribute__((visibility("default"))) OfxPlugin* OfxGetPlugin(int nth) { return nth == 0 ? &record : nullptr; }

/*
 * Gives the image effect API its binary table and its names. OfxImageEffectSuiteV1 is fetched from
 * the host as kOfxImageEffectSuite at version 1; the action, property, value and clip strings
 * travel through mainEntry and the property suite. Clips are declared on a descriptor while the
 * effect describes itself, then reached on an instance by the same names. A render fetches images
 * from clips as property sets, reads bounds, data and row bytes from them, and releases each one.
 * The asserts pin the suite layout for Linux x86-64.
 */
#pragma once
// Image effect API: the suite, its actions, properties and enumerated values.

#include "ofx_core.h"

// The strings a plug-in puts in OfxPlugin::pluginApi and apiVersion so that the host treats it as
// an image effect.
inline constexpr const char* kOfxImageEffectPluginApi = "OfxImageEffectPluginAPI";
inline constexpr int kOfxImageEffectPluginApiVersion = 1;
inline constexpr const char* kOfxImageEffectSuite = "OfxImageEffectSuite";

extern "C" {

// Thirteen 8-byte function pointers in the order hosts fill them. Reordering or inserting a member
// would shift every later call onto the wrong function.
struct OfxImageEffectSuiteV1 {
    OfxStatus (*getPropertySet)(OfxImageEffectHandle effect, OfxPropertySetHandle* props);
    OfxStatus (*getParamSet)(OfxImageEffectHandle effect, OfxParamSetHandle* params);
    // clipDefine takes the descriptor while the effect describes itself. clipGetHandle takes the
    // live instance and the same clip name.
    OfxStatus (*clipDefine)(OfxImageEffectHandle descriptor, const char* name, OfxPropertySetHandle* props);
    OfxStatus (*clipGetHandle)(OfxImageEffectHandle instance, const char* name, OfxImageClipHandle* clip,
                               OfxPropertySetHandle* props);
    OfxStatus (*clipGetPropertySet)(OfxImageClipHandle clip, OfxPropertySetHandle* props);
    // The image comes back as a property set. Each one fetched here is handed back through
    // clipReleaseImage once its pixels have been used.
    OfxStatus (*clipGetImage)(OfxImageClipHandle clip, OfxTime time, const OfxRectD* region,
                              OfxPropertySetHandle* image);
    OfxStatus (*clipReleaseImage)(OfxPropertySetHandle image);
    OfxStatus (*clipGetRegionOfDefinition)(OfxImageClipHandle clip, OfxTime time, OfxRectD* bounds);
    int (*abort)(OfxImageEffectHandle effect);  // 1: the host wants the render stopped
    // Host memory is allocated, locked to get a data pointer, unlocked when done, and then freed.
    // The pointer from imageMemoryLock is used only between lock and unlock.
    OfxStatus (*imageMemoryAlloc)(OfxImageEffectHandle instance, size_t bytes, OfxImageMemoryHandle* memory);
    OfxStatus (*imageMemoryFree)(OfxImageMemoryHandle memory);
    OfxStatus (*imageMemoryLock)(OfxImageMemoryHandle memory, void** data);
    OfxStatus (*imageMemoryUnlock)(OfxImageMemoryHandle memory);
};

} // extern "C"

// Counting 8 bytes a slot: clipGetImage is the sixth member at 40, abort the ninth at 64 and
// imageMemoryUnlock the thirteenth at 96, and 13 slots make 104 bytes.
static_assert(sizeof(OfxImageEffectSuiteV1) == 104);
static_assert(offsetof(OfxImageEffectSuiteV1, clipGetImage) == 40);
static_assert(offsetof(OfxImageEffectSuiteV1, abort) == 64);
static_assert(offsetof(OfxImageEffectSuiteV1, imageMemoryUnlock) == 96);

// Actions.
inline constexpr const char* kOfxImageEffectActionDescribeInContext = "OfxImageEffectActionDescribeInContext";
inline constexpr const char* kOfxImageEffectActionGetRegionOfDefinition = "OfxImageEffectActionGetRegionOfDefinition";
inline constexpr const char* kOfxImageEffectActionGetRegionsOfInterest = "OfxImageEffectActionGetRegionsOfInterest";
inline constexpr const char* kOfxImageEffectActionGetClipPreferences = "OfxImageEffectActionGetClipPreferences";
inline constexpr const char* kOfxImageEffectActionIsIdentity = "OfxImageEffectActionIsIdentity";
inline constexpr const char* kOfxImageEffectActionBeginSequenceRender = "OfxImageEffectActionBeginSequenceRender";
inline constexpr const char* kOfxImageEffectActionRender = "OfxImageEffectActionRender";
inline constexpr const char* kOfxImageEffectActionEndSequenceRender = "OfxImageEffectActionEndSequenceRender";

// Properties of effects, clips, images and action arguments.
inline constexpr const char* kOfxImageEffectPropSupportedContexts = "OfxImageEffectPropSupportedContexts";
inline constexpr const char* kOfxImageEffectPropSupportedPixelDepths = "OfxImageEffectPropSupportedPixelDepths";
// The string lacks the word Supports that the constant's name has, and hosts look the property up
// by the string.
inline constexpr const char* kOfxImageEffectPropSupportsMultipleClipDepths = "OfxImageEffectPropMultipleClipDepths";
inline constexpr const char* kOfxImageEffectPluginPropGrouping = "OfxImageEffectPluginPropGrouping";
inline constexpr const char* kOfxImageEffectPluginRenderThreadSafety = "OfxImageEffectPluginRenderThreadSafety";
inline constexpr const char* kOfxImageEffectPluginPropHostFrameThreading = "OfxImageEffectPluginPropHostFrameThreading";
inline constexpr const char* kOfxImageEffectPropSupportsTiles = "OfxImageEffectPropSupportsTiles";
inline constexpr const char* kOfxImageEffectPropSupportedComponents = "OfxImageEffectPropSupportedComponents";
inline constexpr const char* kOfxImageEffectPropContext = "OfxImageEffectPropContext";
// Set by the host on each clip and image; its value is one of the kOfxBitDepth strings below.
inline constexpr const char* kOfxImageEffectPropPixelDepth = "OfxImageEffectPropPixelDepth";
inline constexpr const char* kOfxImageEffectPropComponents = "OfxImageEffectPropComponents";
inline constexpr const char* kOfxImageEffectPropRenderWindow = "OfxImageEffectPropRenderWindow";
inline constexpr const char* kOfxImageEffectPropRenderScale = "OfxImageEffectPropRenderScale";
inline constexpr const char* kOfxImageEffectPropFieldToRender = "OfxImageEffectPropFieldToRender";
inline constexpr const char* kOfxImageEffectPropSequentialRenderStatus = "OfxImageEffectPropSequentialRenderStatus";
inline constexpr const char* kOfxImageEffectPropInteractiveRenderStatus = "OfxImageEffectPropInteractiveRenderStatus";
inline constexpr const char* kOfxImageClipPropOptional = "OfxImageClipPropOptional";
inline constexpr const char* kOfxImageClipPropConnected = "OfxImageClipPropConnected";
inline constexpr const char* kOfxImagePropBounds = "OfxImagePropBounds";
inline constexpr const char* kOfxImagePropData = "OfxImagePropData";
// Bytes from one row of the image to the next, used with kOfxImagePropBounds and kOfxImagePropData
// to find a pixel's address.
inline constexpr const char* kOfxImagePropRowBytes = "OfxImagePropRowBytes";
inline constexpr const char* kOfxImagePropRegionOfDefinition = "OfxImagePropRegionOfDefinition";
inline constexpr const char* kOfxImageEffectPropPreMultiplication = "OfxImageEffectPropPreMultiplication";

// Enumerated values.
inline constexpr const char* kOfxBitDepthNone = "OfxBitDepthNone";
inline constexpr const char* kOfxBitDepthByte = "OfxBitDepthByte";
inline constexpr const char* kOfxBitDepthShort = "OfxBitDepthShort";
inline constexpr const char* kOfxBitDepthHalf = "OfxBitDepthHalf";
inline constexpr const char* kOfxBitDepthFloat = "OfxBitDepthFloat";
inline constexpr const char* kOfxImageComponentNone = "OfxImageComponentNone";
inline constexpr const char* kOfxImageComponentRGBA = "OfxImageComponentRGBA";
inline constexpr const char* kOfxImageComponentRGB = "OfxImageComponentRGB";
inline constexpr const char* kOfxImageComponentAlpha = "OfxImageComponentAlpha";
// Contexts a plug-in lists in kOfxImageEffectPropSupportedContexts. The host names the one it
// chose in kOfxImageEffectPropContext.
inline constexpr const char* kOfxImageEffectContextFilter = "OfxImageEffectContextFilter";
inline constexpr const char* kOfxImageEffectContextGeneral = "OfxImageEffectContextGeneral";
// Values of kOfxImageEffectPluginRenderThreadSafety, ranging from one render at a time to
// concurrent renders on the same instance.
inline constexpr const char* kOfxImageEffectRenderUnsafe = "OfxImageEffectRenderUnsafe";
inline constexpr const char* kOfxImageEffectRenderInstanceSafe = "OfxImageEffectRenderInstanceSafe";
inline constexpr const char* kOfxImageEffectRenderFullySafe = "OfxImageEffectRenderFullySafe";
// The string value is OfxFieldNone, without the Image that the constant's name carries.
inline constexpr const char* kOfxImageFieldNone = "OfxFieldNone";
inline constexpr const char* kOfxImageOpaque = "OfxImageOpaque";
// Value of kOfxImageEffectPropPreMultiplication; the string reads AlphaPremultiplied, not the
// constant's name.
inline constexpr const char* kOfxImagePreMultiplied = "OfxImageAlphaPremultiplied";

// Clip names.
inline constexpr const char* kOfxImageEffectOutputClipName = "Output";
// Clip names used with clipDefine and clipGetHandle; a filter context has the one Source input and
// the Output.
inline constexpr const char* kOfxImageEffectSimpleSourceClipName = "Source";

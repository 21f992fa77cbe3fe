/*
 * A host loads the plug-in library, counts and fetches OfxPlugin records through the
 * OfxGetNumberOfPluginsFn and OfxGetPluginFn shapes, hands each record an OfxHost through setHost,
 * then drives it by calling mainEntry with action name strings. The plug-in reaches host services
 * by passing OfxHost::host with a suite name and version to fetchSuite, and casting the returned
 * table to the matching suite struct. Every call answers with an OfxStatus. Objects cross the
 * boundary only as the opaque handles declared here.
 */
#pragma once
// Our declarations of the OpenFX core ABI: status codes, opaque handles, the
// host and plug-in records and the action names. Written for Linux x86-64; the
// static_asserts pin the record layouts hosts rely on.

#include <cstddef>
#include <cstdint>

extern "C" {

using OfxStatus = int;
using OfxTime = double;

// Opaque handles: pointers to structs that are never defined on our side.
using OfxPropertySetHandle = struct OfxPropertySetStruct*;
using OfxImageEffectHandle = struct OfxImageEffectStruct*;
using OfxImageClipHandle = struct OfxImageClipStruct*;
using OfxImageMemoryHandle = struct OfxImageMemoryStruct*;
using OfxParamHandle = struct OfxParamStruct*;
using OfxParamSetHandle = struct OfxParamSetStruct*;
using OfxMutexHandle = struct OfxMutexStruct*;
using OfxInteractHandle = struct OfxInteractStruct*;

// Integer pixel rectangle. Because the bounds are half-open, its width is x2 - x1, so x1 = 0 and
// x2 = 1920 span 1920 pixels.
struct OfxRectI {
    int x1, y1, x2, y2;  // half-open in x and y
};
struct OfxRectD {
    double x1, y1, x2, y2;
};
struct OfxPointI {
    int x, y;
};
struct OfxPointD {
    double x, y;
};
struct OfxRangeI {
    int min, max;
};
struct OfxRangeD {
    double min, max;
};

// One pixel in each layout: 8-bit, 16-bit and float channels in r, g, b, a order, at 4, 8 and 16
// bytes as the asserts below pin.
struct OfxRGBAColourB {
    unsigned char r, g, b, a;
};
struct OfxRGBAColourS {
    unsigned short r, g, b, a;
};
struct OfxRGBAColourF {
    float r, g, b, a;
};

using OfxFetchSuiteFn = const void* (*)(OfxPropertySetHandle host, const char* suite_name, int suite_version);

// The table a host hands to setHost. host is the property set that is passed back as the first
// argument of every fetchSuite call.
struct OfxHost {
    OfxPropertySetHandle host;
    OfxFetchSuiteFn fetchSuite;
};

using OfxPluginEntryPoint = OfxStatus (*)(const char* action, const void* handle,
                                          OfxPropertySetHandle in_args, OfxPropertySetHandle out_args);

// One record per plug-in in the library. A host reads pluginApi and apiVersion to learn which API
// mainEntry speaks; for an image effect these are kOfxImageEffectPluginApi and
// kOfxImageEffectPluginApiVersion.
struct OfxPlugin {
    const char* pluginApi;
    int apiVersion;
    const char* pluginIdentifier;
    unsigned int pluginVersionMajor;
    unsigned int pluginVersionMinor;
    void (*setHost)(OfxHost* host);
    // Receives every action. handle is the object the action is about, and in_args and out_args
    // are property sets carrying the arguments in and the answers out.
    OfxPluginEntryPoint mainEntry;
};

using OfxGetNumberOfPluginsFn = int (*)();
using OfxGetPluginFn = OfxPlugin* (*)(int nth);
using OfxSetHostFn = OfxStatus (*)(const OfxHost* host);

} // extern "C"

// On x86-64 a pointer is 8 bytes, so host sits at 0 and fetchSuite at 8, for 16 bytes in all.
static_assert(sizeof(OfxHost) == 16 && alignof(OfxHost) == 8);
static_assert(offsetof(OfxHost, fetchSuite) == 8);
// pluginApi fills 0 to 8 and apiVersion 8 to 12. Then 4 bytes of padding put pluginIdentifier on
// 16, the two version numbers take 24 and 28, and the function pointers take 32 and 40, giving 48
// bytes.
static_assert(sizeof(OfxPlugin) == 48 && alignof(OfxPlugin) == 8);
static_assert(offsetof(OfxPlugin, apiVersion) == 8);
static_assert(offsetof(OfxPlugin, pluginIdentifier) == 16);
static_assert(offsetof(OfxPlugin, pluginVersionMajor) == 24);
static_assert(offsetof(OfxPlugin, pluginVersionMinor) == 28);
static_assert(offsetof(OfxPlugin, setHost) == 32);
static_assert(offsetof(OfxPlugin, mainEntry) == 40);
// Four ints make 16 bytes at 4-byte alignment; four doubles make 32 bytes at 8-byte alignment.
static_assert(sizeof(OfxRectI) == 16 && alignof(OfxRectI) == 4);
static_assert(sizeof(OfxRectD) == 32 && alignof(OfxRectD) == 8);
static_assert(sizeof(OfxPointI) == 8 && sizeof(OfxPointD) == 16);
static_assert(sizeof(OfxRangeI) == 8 && sizeof(OfxRangeD) == 16);
static_assert(sizeof(OfxRGBAColourB) == 4 && sizeof(OfxRGBAColourS) == 8 && sizeof(OfxRGBAColourF) == 16);

// Status codes (32-bit signed).
inline constexpr OfxStatus kOfxStatOK = 0;
inline constexpr OfxStatus kOfxStatFailed = 1;
inline constexpr OfxStatus kOfxStatErrFatal = 2;
inline constexpr OfxStatus kOfxStatErrUnknown = 3;
inline constexpr OfxStatus kOfxStatErrMissingHostFeature = 4;
inline constexpr OfxStatus kOfxStatErrUnsupported = 5;
inline constexpr OfxStatus kOfxStatErrExists = 6;
inline constexpr OfxStatus kOfxStatErrFormat = 7;
inline constexpr OfxStatus kOfxStatErrMemory = 8;
inline constexpr OfxStatus kOfxStatErrBadHandle = 9;
inline constexpr OfxStatus kOfxStatErrBadIndex = 10;
inline constexpr OfxStatus kOfxStatErrValue = 11;
// These are replies rather than errors. An action handler returns kOfxStatReplyDefault to let the
// host do its default for an action it does not handle, so a non-zero status does not always mean
// failure.
inline constexpr OfxStatus kOfxStatReplyYes = 12;
inline constexpr OfxStatus kOfxStatReplyNo = 13;
inline constexpr OfxStatus kOfxStatReplyDefault = 14;
inline constexpr OfxStatus kOfxStatUnlicensed = 15;
inline constexpr OfxStatus kOfxStatErrImageFormat = 1000;

// Actions common to every plug-in API.
inline constexpr const char* kOfxActionLoad = "OfxActionLoad";
// An action arrives at mainEntry as a host-owned string, so it is matched against these names by
// content, never by comparing pointers.
inline constexpr const char* kOfxActionUnload = "OfxActionUnload";
inline constexpr const char* kOfxActionDescribe = "OfxActionDescribe";
inline constexpr const char* kOfxActionCreateInstance = "OfxActionCreateInstance";
inline constexpr const char* kOfxActionDestroyInstance = "OfxActionDestroyInstance";
inline constexpr const char* kOfxActionBeginInstanceChanged = "OfxActionBeginInstanceChanged";
inline constexpr const char* kOfxActionInstanceChanged = "OfxActionInstanceChanged";
inline constexpr const char* kOfxActionEndInstanceChanged = "OfxActionEndInstanceChanged";
inline constexpr const char* kOfxActionPurgeCaches = "OfxActionPurgeCaches";
inline constexpr const char* kOfxActionSyncPrivateData = "OfxActionSyncPrivateData";
inline constexpr const char* kOfxActionBeginInstanceEdit = "OfxActionBeginInstanceEdit";
inline constexpr const char* kOfxActionEndInstanceEdit = "OfxActionEndInstanceEdit";

// Properties common to every object.
inline constexpr const char* kOfxPropName = "OfxPropName";
inline constexpr const char* kOfxPropLabel = "OfxPropLabel";
inline constexpr const char* kOfxPropTime = "OfxPropTime";
inline constexpr const char* kOfxPropType = "OfxPropType";
// Property holding a pointer that the plug-in stores on its instance and reads back on later
// actions to reach its own state.
inline constexpr const char* kOfxPropInstanceData = "OfxPropInstanceData";
inline constexpr const char* kOfxPropChangeReason = "OfxPropChangeReason";
inline constexpr const char* kOfxPropIsInteractive = "OfxPropIsInteractive";
inline constexpr const char* kOfxPropParamSetNeedsSyncing = "OfxPropParamSetNeedsSyncing";
inline constexpr const char* kOfxPluginPropFilePath = "OfxPluginPropFilePath";

// Values of kOfxPropChangeReason, telling whether a change came from the user, from the plug-in's
// own set calls or from a change of time.
inline constexpr const char* kOfxChangeUserEdited = "OfxChangeUserEdited";
inline constexpr const char* kOfxChangePluginEdited = "OfxChangePluginEdited";
inline constexpr const char* kOfxChangeTime = "OfxChangeTime";

// Values of kOfxPropType, naming what kind of object a property set belongs to.
inline constexpr const char* kOfxTypeImageEffectHost = "OfxTypeImageEffectHost";
inline constexpr const char* kOfxTypeImageEffect = "OfxTypeImageEffect";
inline constexpr const char* kOfxTypeImageEffectInstance = "OfxTypeImageEffectInstance";
inline constexpr const char* kOfxTypeClip = "OfxTypeClip";
inline constexpr const char* kOfxTypeImage = "OfxTypeImage";
inline constexpr const char* kOfxTypeParameter = "OfxTypeParameter";
inline constexpr const char* kOfxTypeParameterInstance = "OfxTypeParameterInstance";

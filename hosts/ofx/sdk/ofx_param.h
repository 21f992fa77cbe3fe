/*
 * Lays out the parameter suite the host returns for kOfxParameterSuite, and names the parameter
 * types and properties. A parameter is created with paramDefine on a descriptor's parameter set,
 * using one of the kOfxParamType strings. It is reached on an instance through paramGetHandle by
 * the same name. Values then move through the variadic getters and setters, whose extra arguments
 * depend on the parameter's type.
 */
#pragma once
// Parameter suite, parameter types and parameter properties. The value getters
// and setters are C variadic functions: declared so, a call passes its
// doubles the way hosts read them.

#include "ofx_core.h"

inline constexpr const char* kOfxParameterSuite = "OfxParameterSuite";

extern "C" {

// Eighteen 8-byte function pointers in host order, 144 bytes in all.
struct OfxParameterSuiteV1 {
    OfxStatus (*paramDefine)(OfxParamSetHandle params, const char* type, const char* name,
                             OfxPropertySetHandle* props);
    OfxStatus (*paramGetHandle)(OfxParamSetHandle params, const char* name, OfxParamHandle* param,
                                OfxPropertySetHandle* props);
    OfxStatus (*paramSetGetPropertySet)(OfxParamSetHandle params, OfxPropertySetHandle* props);
    OfxStatus (*paramGetPropertySet)(OfxParamHandle param, OfxPropertySetHandle* props);
    // The trailing arguments are out pointers matching the parameter type: one double* for a
    // double, one int* for an integer, boolean or choice, and four double* for RGBA.
    OfxStatus (*paramGetValue)(OfxParamHandle param, ...);
    OfxStatus (*paramGetValueAtTime)(OfxParamHandle param, OfxTime time, ...);
    OfxStatus (*paramGetDerivative)(OfxParamHandle param, OfxTime time, ...);
    OfxStatus (*paramGetIntegral)(OfxParamHandle param, OfxTime time1, OfxTime time2, ...);
    // Values follow the handle by value. A float given here is promoted to double by the variadic
    // call while an int stays int, so an integer parameter must not be given a double.
    OfxStatus (*paramSetValue)(OfxParamHandle param, ...);
    OfxStatus (*paramSetValueAtTime)(OfxParamHandle param, OfxTime time, ...);
    OfxStatus (*paramGetNumKeys)(OfxParamHandle param, unsigned int* count);
    OfxStatus (*paramGetKeyTime)(OfxParamHandle param, unsigned int index, OfxTime* time);
    OfxStatus (*paramGetKeyIndex)(OfxParamHandle param, OfxTime time, int direction, int* index);
    OfxStatus (*paramDeleteKey)(OfxParamHandle param, OfxTime time);
    OfxStatus (*paramDeleteAllKeys)(OfxParamHandle param);
    OfxStatus (*paramCopy)(OfxParamHandle to, OfxParamHandle from, OfxTime offset, const OfxRangeD* range);
    // Opens a group of changes under one label; each paramEditBegin is paired with a paramEditEnd
    // on the same set.
    OfxStatus (*paramEditBegin)(OfxParamSetHandle params, const char* label);
    OfxStatus (*paramEditEnd)(OfxParamSetHandle params);
};

} // extern "C"

// At 8 bytes a slot: paramGetValue is the fifth member at 32, paramSetValue the ninth at 64,
// paramGetNumKeys the eleventh at 80, and paramEditEnd the last of 18 at 136.
static_assert(sizeof(OfxParameterSuiteV1) == 144);
static_assert(offsetof(OfxParameterSuiteV1, paramGetValue) == 32);
static_assert(offsetof(OfxParameterSuiteV1, paramSetValue) == 64);
static_assert(offsetof(OfxParameterSuiteV1, paramGetNumKeys) == 80);
static_assert(offsetof(OfxParameterSuiteV1, paramEditEnd) == 136);

inline constexpr const char* kOfxParamTypeInteger = "OfxParamTypeInteger";
inline constexpr const char* kOfxParamTypeDouble = "OfxParamTypeDouble";
inline constexpr const char* kOfxParamTypeBoolean = "OfxParamTypeBoolean";
inline constexpr const char* kOfxParamTypeChoice = "OfxParamTypeChoice";
inline constexpr const char* kOfxParamTypeRGBA = "OfxParamTypeRGBA";
inline constexpr const char* kOfxParamTypeRGB = "OfxParamTypeRGB";
inline constexpr const char* kOfxParamTypeString = "OfxParamTypeString";
inline constexpr const char* kOfxParamTypeCustom = "OfxParamTypeCustom";
inline constexpr const char* kOfxParamTypePushButton = "OfxParamTypePushButton";
inline constexpr const char* kOfxParamTypeGroup = "OfxParamTypeGroup";
inline constexpr const char* kOfxParamTypePage = "OfxParamTypePage";

// Property names read and set on a parameter's property set, reached from paramDefine or
// paramGetPropertySet.
inline constexpr const char* kOfxParamPropType = "OfxParamPropType";
inline constexpr const char* kOfxParamPropDefault = "OfxParamPropDefault";
inline constexpr const char* kOfxParamPropMin = "OfxParamPropMin";
inline constexpr const char* kOfxParamPropMax = "OfxParamPropMax";
inline constexpr const char* kOfxParamPropDisplayMin = "OfxParamPropDisplayMin";
inline constexpr const char* kOfxParamPropDisplayMax = "OfxParamPropDisplayMax";
inline constexpr const char* kOfxParamPropScriptName = "OfxParamPropScriptName";
inline constexpr const char* kOfxParamPropSecret = "OfxParamPropSecret";
inline constexpr const char* kOfxParamPropPersistant = "OfxParamPropPersistant";  // sic
inline constexpr const char* kOfxParamPropEvaluateOnChange = "OfxParamPropEvaluateOnChange";
inline constexpr const char* kOfxParamPropAnimates = "OfxParamPropAnimates";
inline constexpr const char* kOfxParamPropHint = "OfxParamPropHint";
inline constexpr const char* kOfxParamPropParent = "OfxParamPropParent";
inline constexpr const char* kOfxParamPropEnabled = "OfxParamPropEnabled";
inline constexpr const char* kOfxParamHostPropSupportsCustomAnimation = "OfxParamHostPropSupportsCustomAnimation";

/*
 * Lays out the property suite that reads and writes the named values of every OpenFX object
 * through its OfxPropertySetHandle. Each value type (pointer, string, double, int) has a setter
 * and a getter for one index, plus an N form for a whole array. propGetDimension tells how many
 * values a property holds, which sizes the array for the N forms.
 */
#pragma once
// Property suite: typed, multi-dimensional values on every OpenFX object.

#include "ofx_core.h"

inline constexpr const char* kOfxPropertySuite = "OfxPropertySuite";

extern "C" {

// Eighteen 8-byte slots make 144 bytes; the N forms pass count values through one array.
struct OfxPropertySuiteV1 {
    OfxStatus (*propSetPointer)(OfxPropertySetHandle ps, const char* name, int index, void* value);
    OfxStatus (*propSetString)(OfxPropertySetHandle ps, const char* name, int index, const char* value);
    OfxStatus (*propSetDouble)(OfxPropertySetHandle ps, const char* name, int index, double value);
    OfxStatus (*propSetInt)(OfxPropertySetHandle ps, const char* name, int index, int value);
    OfxStatus (*propSetPointerN)(OfxPropertySetHandle ps, const char* name, int count, void* const* values);
    OfxStatus (*propSetStringN)(OfxPropertySetHandle ps, const char* name, int count, const char* const* values);
    OfxStatus (*propSetDoubleN)(OfxPropertySetHandle ps, const char* name, int count, const double* values);
    OfxStatus (*propSetIntN)(OfxPropertySetHandle ps, const char* name, int count, const int* values);
    OfxStatus (*propGetPointer)(OfxPropertySetHandle ps, const char* name, int index, void** value);
    OfxStatus (*propGetString)(OfxPropertySetHandle ps, const char* name, int index, char** value);
    OfxStatus (*propGetDouble)(OfxPropertySetHandle ps, const char* name, int index, double* value);
    OfxStatus (*propGetInt)(OfxPropertySetHandle ps, const char* name, int index, int* value);
    OfxStatus (*propGetPointerN)(OfxPropertySetHandle ps, const char* name, int count, void** values);
    OfxStatus (*propGetStringN)(OfxPropertySetHandle ps, const char* name, int count, char** values);
    OfxStatus (*propGetDoubleN)(OfxPropertySetHandle ps, const char* name, int count, double* values);
    OfxStatus (*propGetIntN)(OfxPropertySetHandle ps, const char* name, int count, int* values);
    OfxStatus (*propReset)(OfxPropertySetHandle ps, const char* name);
    OfxStatus (*propGetDimension)(OfxPropertySetHandle ps, const char* name, int* count);
};

} // extern "C"

// propGetPointer is the ninth slot at 64, propGetIntN the sixteenth at 120, and propGetDimension
// the eighteenth at 136.
static_assert(sizeof(OfxPropertySuiteV1) == 144);
static_assert(offsetof(OfxPropertySuiteV1, propGetPointer) == 64);
static_assert(offsetof(OfxPropertySuiteV1, propGetIntN) == 120);
static_assert(offsetof(OfxPropertySuiteV1, propGetDimension) == 136);

/*
 * Each suite here is fetched on its own through fetchSuite, under the name given below, and cast
 * to the struct of the same version.
 */
#pragma once
// The optional host services: memory, threads, messages and interacts.

#include "ofx_core.h"

inline constexpr const char* kOfxMemorySuite = "OfxMemorySuite";
inline constexpr const char* kOfxMultiThreadSuite = "OfxMultiThreadSuite";
inline constexpr const char* kOfxMessageSuite = "OfxMessageSuite";
inline constexpr const char* kOfxInteractSuite = "OfxInteractSuite";

extern "C" {

// Memory from memoryAlloc goes back through memoryFree; instance names the effect the memory is
// for.
struct OfxMemorySuiteV1 {
    OfxStatus (*memoryAlloc)(void* instance, size_t bytes, void** data);
    OfxStatus (*memoryFree)(void* data);
};

using OfxThreadFunctionV1 = void (*)(unsigned int index, unsigned int count, void* argument);

// multiThread calls function count times. Each call gets its index and the count, and argument is
// passed through unchanged.
struct OfxMultiThreadSuiteV1 {
    OfxStatus (*multiThread)(OfxThreadFunctionV1 function, unsigned int count, void* argument);
    OfxStatus (*multiThreadNumCPUs)(unsigned int* count);
    OfxStatus (*multiThreadIndex)(unsigned int* index);
    int (*multiThreadIsSpawnedThread)();
    OfxStatus (*mutexCreate)(OfxMutexHandle* mutex, int lock_count);
    OfxStatus (*mutexDestroy)(OfxMutexHandle mutex);
    OfxStatus (*mutexLock)(OfxMutexHandle mutex);
    OfxStatus (*mutexUnLock)(OfxMutexHandle mutex);
    OfxStatus (*mutexTryLock)(OfxMutexHandle mutex);
};

struct OfxMessageSuiteV1 {
    OfxStatus (*message)(void* handle, const char* type, const char* id, const char* format, ...);
};

// V2 keeps message as its first member, so that slot sits where it does in V1. V2 adds persistent
// messages that stay until they are cleared.
struct OfxMessageSuiteV2 {
    OfxStatus (*message)(void* handle, const char* type, const char* id, const char* format, ...);
    OfxStatus (*setPersistentMessage)(void* handle, const char* type, const char* id, const char* format, ...);
    OfxStatus (*clearPersistentMessage)(void* handle);
};

struct OfxInteractSuiteV1 {
    OfxStatus (*interactSwapBuffers)(OfxInteractHandle interact);
    OfxStatus (*interactRedraw)(OfxInteractHandle interact);
    OfxStatus (*interactGetPropertySet)(OfxInteractHandle interact, OfxPropertySetHandle* props);
};

} // extern "C"

// Two, nine, one, three and three 8-byte slots give 16, 72, 8, 24 and 24 bytes; mutexUnLock is the
// eighth slot, at 56.
static_assert(sizeof(OfxMemorySuiteV1) == 16);
static_assert(sizeof(OfxMultiThreadSuiteV1) == 72);
static_assert(offsetof(OfxMultiThreadSuiteV1, mutexUnLock) == 56);
static_assert(sizeof(OfxMessageSuiteV1) == 8 && sizeof(OfxMessageSuiteV2) == 24);
static_assert(sizeof(OfxInteractSuiteV1) == 24);

// Values for the type argument of message.
inline constexpr const char* kOfxMessageFatal = "OfxMessageFatal";
inline constexpr const char* kOfxMessageError = "OfxMessageError";
inline constexpr const char* kOfxMessageWarning = "OfxMessageWarning";
inline constexpr const char* kOfxMessageMessage = "OfxMessageMessage";
inline constexpr const char* kOfxMessageLog = "OfxMessageLog";

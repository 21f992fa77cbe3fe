/*
 * Wraps the host's basic suite for one command. The constructor checks that the acquire and
 * release callbacks exist. Each named accessor goes through fetch, which returns a recorded table
 * for the same name and version, or acquires a new one and records it. release_all, also run by
 * the destructor, hands every recorded suite back and empties the record. The key is name plus
 * version, so RenderSuite5 and RenderSuite8 are acquired and released separately.
 */
#include "suite_handler.h"

#include <cstring>

AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* basic) : basic_(basic)
{
    // Throwing here means no handler exists without both callbacks, so fetch and release_all call
    // them without checking again.
    if (!basic_ || !basic_->AcquireSuite || !basic_->ReleaseSuite)
        throw static_cast<int>(PF_Err_BAD_CALLBACK_PARAM);
    // Room for every suite up front: recording an acquired suite must not
    // fail, or it would never be released.
    fetched_.reserve(suite_kinds);
}

AEGP_SuiteHandler::~AEGP_SuiteHandler()
{
    release_all();
}

void AEGP_SuiteHandler::release_all()
{
    // Suites are released in the order they were acquired. Clearing afterwards makes a second
    // call, such as an explicit one followed by the destructor, release nothing twice.
    for (const entry& e : fetched_)
        basic_->ReleaseSuite(e.name, e.version);
    fetched_.clear();
}

const void* AEGP_SuiteHandler::fetch(const char* name, A_long version) const
{
    // Names are compared by content with strcmp, not by pointer, so equal strings at different
    // addresses still hit the cache.
    for (const entry& e : fetched_)
        if (e.version == version && std::strcmp(e.name, name) == 0)
            return e.suite;
    const void* suite = nullptr;
    // On failure nothing is recorded, so nothing is released for this suite later, and the throw
    // leaves the record as it was.
    if (basic_->AcquireSuite(name, version, &suite) != kSPNoError || !suite)
        throw static_cast<int>(PF_Err_BAD_CALLBACK_PARAM);
    // Only the name pointer is kept, so it must stay valid until release_all; the accessors pass
    // the SDK's constant names.
    fetched_.push_back(entry{name, version, suite});
    return suite;
}

// Each accessor is fetch plus a cast to its suite type; all sixteen share one cache.
#define TONVANE_SUITE(Type, Method, Name, Version)                                     \
    const Type* AEGP_SuiteHandler::Method() const                                      \
    {                                                                                  \
        return static_cast<const Type*>(fetch(Name, Version));                         \
    }

TONVANE_SUITE(PF_ANSICallbacksSuite1, ANSICallbacksSuite1, kPFANSISuite, kPFANSISuiteVersion1)
TONVANE_SUITE(PF_HandleSuite2, HandleSuite2, kPFHandleSuite, kPFHandleSuiteVersion2)
TONVANE_SUITE(PF_EffectUISuite1, EffectUISuite1, kPFEffectUISuite, kPFEffectUISuiteVersion1)
TONVANE_SUITE(PF_ParamUtilsSuite3, ParamUtilsSuite3, kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3)
TONVANE_SUITE(PF_ColorSettingsSuite3, ColorSettingsSuite3, kPFColorSettingsSuite,
              kPFColorSettingsSuiteVersion3)
TONVANE_SUITE(AEGP_PFInterfaceSuite1, PFInterfaceSuite1, kAEGPPFInterfaceSuite,
              kAEGPPFInterfaceSuiteVersion1)
TONVANE_SUITE(AEGP_ItemSuite13, ItemSuite13, kAEGPItemSuite, kAEGPItemSuiteVersion13)
TONVANE_SUITE(AEGP_WorldSuite3, WorldSuite3, kAEGPWorldSuite, kAEGPWorldSuiteVersion3)
TONVANE_SUITE(AEGP_LayerRenderOptionsSuite2, LayerRenderOptionsSuite2, kAEGPLayerRenderOptionsSuite,
              kAEGPLayerRenderOptionsSuiteVersion2)
TONVANE_SUITE(AEGP_RenderSuite5, RenderSuite5, kAEGPRenderSuite, kAEGPRenderSuiteVersion5)
TONVANE_SUITE(AEGP_RenderSuite8, RenderSuite8, kAEGPRenderSuite, kAEGPRenderSuiteVersion8)
TONVANE_SUITE(AEGP_EffectSuite1, EffectSuite1, kAEGPEffectSuite, kAEGPEffectSuiteVersion1)
TONVANE_SUITE(AEGP_EffectSuite2, EffectSuite2, kAEGPEffectSuite, kAEGPEffectSuiteVersion2)
TONVANE_SUITE(AEGP_StreamSuite7, StreamSuite7, kAEGPStreamSuite, kAEGPStreamSuiteVersion7)
TONVANE_SUITE(AEGP_StreamSuite9, StreamSuite9, kAEGPStreamSuite, kAEGPStreamSuiteVersion9)
TONVANE_SUITE(AEGP_DynamicStreamSuite5, DynamicStreamSuite5, kAEGPDynamicStreamSuite,
              kAEGPDynamicStreamSuiteVersion5)

#undef TONVANE_SUITE

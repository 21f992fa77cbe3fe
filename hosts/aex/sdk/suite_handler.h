#pragma once
// Fetches host suites by name and version for the length of one command,
// caches each one and releases all of them when the command ends. A suite the
// host does not give (error or null table), or a missing suite-access
// pointer, throws the int PF_Err_BAD_CALLBACK_PARAM, which the entry point
// turns into the command's result.

#include "pf_suites.h"

#include <vector>

class AEGP_SuiteHandler {
public:
    explicit AEGP_SuiteHandler(const SPBasicSuite* basic);
    ~AEGP_SuiteHandler();
    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    const PF_ANSICallbacksSuite1* ANSICallbacksSuite1() const;
    const PF_HandleSuite2* HandleSuite2() const;
    const PF_EffectUISuite1* EffectUISuite1() const;
    const PF_ParamUtilsSuite3* ParamUtilsSuite3() const;
    const PF_ColorSettingsSuite3* ColorSettingsSuite3() const;
    const AEGP_PFInterfaceSuite1* PFInterfaceSuite1() const;
    const AEGP_ItemSuite13* ItemSuite13() const;
    const AEGP_WorldSuite3* WorldSuite3() const;
    const AEGP_LayerRenderOptionsSuite2* LayerRenderOptionsSuite2() const;
    const AEGP_RenderSuite5* RenderSuite5() const;
    const AEGP_RenderSuite8* RenderSuite8() const;
    const AEGP_EffectSuite1* EffectSuite1() const;
    const AEGP_EffectSuite2* EffectSuite2() const;
    const AEGP_StreamSuite7* StreamSuite7() const;
    const AEGP_StreamSuite9* StreamSuite9() const;
    const AEGP_DynamicStreamSuite5* DynamicStreamSuite5() const;

    // Releases every suite fetched so far (also done by the destructor).
    void release_all();

private:
    struct entry {
        const char* name;
        A_long version;
        const void* suite;
    };
    const void* fetch(const char* name, A_long version) const;

    static constexpr std::size_t suite_kinds = 16;

    const SPBasicSuite* basic_;
    mutable std::vector<entry> fetched_;
};

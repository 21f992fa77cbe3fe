/*
 * Declares the host's suites as structs of function pointers, each reached by name string and
 * version through SPBasicSuite::AcquireSuite and given up through ReleaseSuite with the same pair.
 * The PF suites cover handles, string helpers, effect and parameter UI and colour-space
 * conversion; the AEGP suites cover effects, items and views, worlds, layer render options,
 * rendering and streams. AEGP objects pass as opaque pointer types, so they are used only through
 * these calls, several of which take an AEGP_PluginID. Where two versions share one struct, the
 * same function table serves both.
 */
#pragma once
// The host's suites: the suite-access suite that every other suite is fetched
// through by name and version, and the PF and AEGP suites this plug-in calls.
// Only the functions we call are declared; layouts are ours.

#include "pf_effect.h"

extern "C" {

typedef A_long SPErr;
constexpr SPErr kSPNoError = 0;
constexpr SPErr kSPSuiteNotFoundError = 0x53214e46;  // 'S!NF'

// Suite access: AcquireSuite stores the suite's function table in *suite.
typedef struct SPBasicSuite {
    // The caller passes the address of a suite pointer and casts the stored table to the struct
    // for that name and version; a table cast to the struct of another version would misread its
    // function slots.
    SPErr (*AcquireSuite)(const char* name, A_long version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, A_long version);
    A_Boolean (*IsEqual)(const char* token1, const char* token2);
} SPBasicSuite;

typedef A_long AEGP_PluginID;
typedef struct AEGP_EffectRefOpaque* AEGP_EffectRefH;
typedef struct AEGP_StreamRefOpaque* AEGP_StreamRefH;
typedef struct AEGP_WorldOpaque* AEGP_WorldH;
typedef struct AEGP_ItemOpaque* AEGP_ItemH;
typedef struct AEGP_ItemViewOpaque* AEGP_ItemViewP;
typedef struct AEGP_LayerRenderOptionsOpaque* AEGP_LayerRenderOptionsH;
typedef struct AEGP_FrameReceiptOpaque* AEGP_FrameReceiptH;
// Passed to AEGP_RenderAndCheckoutLayerFrame together with the refcon it receives back.
typedef A_Err (*AEGP_RenderCancelFunc)(void* refcon, A_Boolean* cancel);

// ---- PF suites ----------------------------------------------------------

constexpr const char* kPFANSISuite = "PF ANSI Suite";
constexpr A_long kPFANSISuiteVersion1 = 1;
typedef struct PF_ANSICallbacksSuite1 {
    A_long (*sprintf)(A_char* buffer, const A_char* format, ...);
    A_char* (*strcpy)(A_char* dst, const A_char* src);
} PF_ANSICallbacksSuite1;

constexpr const char* kPFHandleSuite = "PF Handle Suite";
constexpr A_long kPFHandleSuiteVersion2 = 2;
typedef struct PF_HandleSuite2 {
    // Sizes here are 64-bit, unlike the 32-bit A_long counts elsewhere.
    PF_Handle (*host_new_handle)(A_u_longlong size);
    void* (*host_lock_handle)(PF_Handle handle);
    void (*host_unlock_handle)(PF_Handle handle);
    void (*host_dispose_handle)(PF_Handle handle);
    A_u_longlong (*host_get_handle_size)(PF_Handle handle);
    // May replace *handle; the bytes up to the smaller size are kept.
    PF_Err (*host_resize_handle)(A_u_longlong new_size, PF_Handle* handle);
} PF_HandleSuite2;

constexpr const char* kPFEffectUISuite = "PF Effect UI Suite";
constexpr A_long kPFEffectUISuiteVersion1 = 1;
typedef struct PF_EffectUISuite1 {
    PF_Err (*PF_SetOptionsButtonName)(PF_ProgPtrRef effect_ref, const A_char* name);
} PF_EffectUISuite1;

constexpr const char* kPFParamUtilsSuite = "PF Param Utils Suite";
constexpr A_long kPFParamUtilsSuiteVersion3 = 3;
typedef struct PF_ParamUtilsSuite3 {
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtrRef effect_ref, PF_ParamIndex index, const PF_ParamDef* def);
} PF_ParamUtilsSuite3;

constexpr const char* kPFColorSettingsSuite = "PF Color Settings Suite";
constexpr A_long kPFColorSettingsSuiteVersion3 = 3;
typedef struct PF_ColorSettingsSuite3 {
    A_Err (*DoesViewHaveColorSpaceXform)(AEGP_ItemViewP view, A_Boolean* has_xform);
    // Converts src from the working colour space to the view's into dst.
    A_Err (*XformWorkingToViewColorSpace)(AEGP_ItemViewP view, AEGP_WorldH src, AEGP_WorldH dst);
} PF_ColorSettingsSuite3;

// ---- AEGP suites --------------------------------------------------------

constexpr const char* kAEGPPFInterfaceSuite = "AEGP PF Interface Suite";
constexpr A_long kAEGPPFInterfaceSuiteVersion1 = 1;
typedef struct AEGP_PFInterfaceSuite1 {
    // Its AEGP_EffectRefH output is the handle that AEGP_DisposeEffect, the stream calls and the
    // render-option calls take.
    A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID plugin_id, PF_ProgPtrRef effect_ref,
                                        AEGP_EffectRefH* effect);
} AEGP_PFInterfaceSuite1;

constexpr const char* kAEGPItemSuite = "AEGP Item Suite";
constexpr A_long kAEGPItemSuiteVersion13 = 13;
typedef struct AEGP_ItemSuite13 {
    A_Err (*AEGP_GetActiveItem)(AEGP_ItemH* item);
    // The view this yields is the AEGP_ItemViewP that both colour-settings calls take.
    A_Err (*AEGP_GetItemMRUView)(AEGP_ItemH item, AEGP_ItemViewP* view);
} AEGP_ItemSuite13;

enum : A_long {
    // Selects the pixel form: 8 and 16 go with GetBaseAddr8 and GetBaseAddr16, 32 with
    // GetBaseAddr32 and float pixels.
    AEGP_WorldType_NONE = 0,
    AEGP_WorldType_8 = 1,
    AEGP_WorldType_16 = 2,
    AEGP_WorldType_32 = 3,
};
typedef A_long AEGP_WorldType;

constexpr const char* kAEGPWorldSuite = "AEGP World Suite";
constexpr A_long kAEGPWorldSuiteVersion3 = 3;
typedef struct AEGP_WorldSuite3 {
    A_Err (*AEGP_New)(AEGP_PluginID plugin_id, AEGP_WorldType type, A_long width, A_long height,
                      AEGP_WorldH* world);
    A_Err (*AEGP_Dispose)(AEGP_WorldH world);
    A_Err (*AEGP_GetType)(AEGP_WorldH world, AEGP_WorldType* type);
    A_Err (*AEGP_GetSize)(AEGP_WorldH world, A_long* width, A_long* height);
    A_Err (*AEGP_GetRowBytes)(AEGP_WorldH world, A_u_long* row_bytes);
    A_Err (*AEGP_GetBaseAddr8)(AEGP_WorldH world, PF_Pixel8** base);
    A_Err (*AEGP_GetBaseAddr16)(AEGP_WorldH world, PF_Pixel16** base);
    A_Err (*AEGP_GetBaseAddr32)(AEGP_WorldH world, PF_PixelFloat** base);
    // Describes an AEGP world as a PF_EffectWorld, the form iterate and iterate16 take as source
    // and destination.
    A_Err (*AEGP_FillOutPFEffectWorld)(AEGP_WorldH world, PF_EffectWorld* effect_world);
} AEGP_WorldSuite3;

constexpr const char* kAEGPLayerRenderOptionsSuite = "AEGP Layer Render Options Suite";
constexpr A_long kAEGPLayerRenderOptionsSuiteVersion2 = 2;
typedef struct AEGP_LayerRenderOptionsSuite2 {
    // The options made here are what AEGP_RenderAndCheckoutLayerFrame takes; AEGP_Dispose in this
    // suite releases them.
    A_Err (*AEGP_NewFromUpstreamOfEffect)(AEGP_PluginID plugin_id, AEGP_EffectRefH effect,
                                          AEGP_LayerRenderOptionsH* options);
    A_Err (*AEGP_Dispose)(AEGP_LayerRenderOptionsH options);
} AEGP_LayerRenderOptionsSuite2;

constexpr const char* kAEGPRenderSuite = "AEGP Render Suite";
constexpr A_long kAEGPRenderSuiteVersion5 = 5;
constexpr A_long kAEGPRenderSuiteVersion8 = 8;
// Version 5 is declared with only AEGP_CheckinFrame; version 8 adds rendering and receipt access,
// and each struct is valid only for the version it is acquired at.
typedef struct AEGP_RenderSuite5 {
    A_Err (*AEGP_CheckinFrame)(AEGP_FrameReceiptH receipt);
} AEGP_RenderSuite5;
typedef struct AEGP_RenderSuite8 {
    A_Err (*AEGP_RenderAndCheckoutLayerFrame)(AEGP_LayerRenderOptionsH options,
                                              AEGP_RenderCancelFunc cancel, void* cancel_refcon,
                                              AEGP_FrameReceiptH* receipt);
    A_Err (*AEGP_GetReceiptWorld)(AEGP_FrameReceiptH receipt, AEGP_WorldH* world);
    A_Err (*AEGP_CheckinFrame)(AEGP_FrameReceiptH receipt);
} AEGP_RenderSuite8;

constexpr const char* kAEGPEffectSuite = "AEGP Effect Suite";
constexpr A_long kAEGPEffectSuiteVersion1 = 1;
constexpr A_long kAEGPEffectSuiteVersion2 = 2;
// Versions 1 and 2 share this single-function table.
typedef struct AEGP_EffectSuite1 {
    A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effect);
} AEGP_EffectSuite1, AEGP_EffectSuite2;

// A stream value: one dimension for sliders, checkboxes and popups; four
// doubles (alpha, red, green, blue; 0..1) for colours.
typedef struct {
    A_FpLong alpha, red, green, blue;
} AEGP_ColorVal;

// one_d serves one-dimensional streams and color serves colour streams; the two share storage, so
// only the member matching the stream is meaningful.
typedef union {
    A_FpLong one_d;
    AEGP_ColorVal color;
} AEGP_StreamVal2;

typedef struct {
    AEGP_StreamRefH streamH;
    AEGP_StreamVal2 val;
} AEGP_StreamValue2;

constexpr const char* kAEGPStreamSuite = "AEGP Stream Suite";
constexpr A_long kAEGPStreamSuiteVersion7 = 7;
constexpr A_long kAEGPStreamSuiteVersion9 = 9;
// Versions 9 and 7 are declared with one layout. A stream from AEGP_GetNewEffectStreamByIndex is
// the AEGP_StreamRefH that AEGP_SetStreamValue and AEGP_SetDynamicStreamFlag take, and
// AEGP_DisposeStream releases it.
typedef struct AEGP_StreamSuite9 {
    A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID plugin_id, AEGP_EffectRefH effect,
                                            PF_ParamIndex index, AEGP_StreamRefH* stream);
    A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH stream);
    A_Err (*AEGP_SetStreamValue)(AEGP_PluginID plugin_id, AEGP_StreamRefH stream,
                                 AEGP_StreamValue2* value);
} AEGP_StreamSuite9, AEGP_StreamSuite7;

enum : A_long {
    // Bits for AEGP_SetDynamicStreamFlag, which sets or clears one of them according to its set
    // argument.
    AEGP_DynStreamFlag_ACTIVE_EYEBALL = 1,
    AEGP_DynStreamFlag_HIDDEN = 2,
    AEGP_DynStreamFlag_DISABLED = 0x10,
};
typedef A_long AEGP_DynStreamFlags;

constexpr const char* kAEGPDynamicStreamSuite = "AEGP Dynamic Stream Suite";
constexpr A_long kAEGPDynamicStreamSuiteVersion5 = 5;
typedef struct AEGP_DynamicStreamSuite5 {
    A_Err (*AEGP_SetDynamicStreamFlag)(AEGP_StreamRefH stream, AEGP_DynStreamFlags flag,
                                       A_Boolean undoable, A_Boolean set);
} AEGP_DynamicStreamSuite5;

}  // extern "C"

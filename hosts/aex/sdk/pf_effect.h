/*
 * Declares with C linkage the records a host and this effect exchange: scalar aliases, numbered
 * commands and error codes, bit-flag sets, pixel and world layouts, parameter records joined in
 * one union, and the callback tables inside PF_InData. Every command arrives through a
 * PF_EntryPointFunc carrying PF_InData, PF_OutData, the params array and the output world; the
 * effect reads host state and callbacks from PF_InData and answers in PF_OutData. Pixel work goes
 * through iterate or iterate16, which hand each pixel and the caller's refcon to a
 * PF_IteratePixel8Func or PF_IteratePixel16Func. Records pass by pointer and are read field by
 * field, so both sides must be built from these same layouts.
 */
#pragma once
// Declarations of the After Effects effect API as this plug-in and our test
// host use them: commands, error numbers, flags, the in/out records, parameter
// definitions, worlds and the host's callbacks. Written for this project from
// the API's public names; the layouts are ours and shared only by our plug-in
// and our simulated host.

#include <cstdint>

extern "C" {

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef uint8_t A_u_char;
typedef char A_char;
typedef uint8_t A_Boolean;
typedef int64_t A_longlong;
typedef uint64_t A_u_longlong;
typedef double A_FpLong;
typedef float A_FpShort;
typedef int32_t A_Err;

typedef A_long PF_Err;
typedef A_long PF_Cmd;
typedef A_long PF_ParamIndex;
typedef A_long PF_ParamType;
typedef A_long PF_ParamFlags;
typedef A_long PF_ParamUIFlags;
typedef A_long PF_ChangeFlags;
typedef A_long PF_OutFlags;
typedef A_long PF_OutFlags2;
typedef A_long PF_WorldFlags;
typedef A_long PF_Fixed;
typedef A_long PF_ProgPtr;
typedef A_Boolean PF_Boolean;

// A relocatable block of memory owned by the host; reached only through the
// handle suite (lock gives its bytes).
typedef struct PF_HandleOpaque* PF_Handle;

// The host's identity for one running effect.
typedef struct PF_ProgressInfoOpaque* PF_ProgPtrRef;
// PF_EffectRef is the same pointer type as PF_ProgPtrRef, so either name can be passed wherever
// the callbacks take effect_ref.
typedef PF_ProgPtrRef PF_EffectRef;

// Commands.
enum : PF_Cmd {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_UNUSED_0 = 2,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_RESETUP = 6,
    PF_Cmd_SEQUENCE_FLATTEN = 7,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_DO_DIALOG = 9,
    // These three are numbered in the order a frame passes through them; rendering.cpp answers
    // them with FrameSetup, Render and FrameSetdown, and of those only the first two take
    // gRenderMutex.
    PF_Cmd_FRAME_SETUP = 10,
    PF_Cmd_RENDER = 11,
    PF_Cmd_FRAME_SETDOWN = 12,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_EVENT = 15,
    PF_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
    PF_Cmd_COMPLETELY_GENERAL = 17,
    PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
};

// Error numbers.
enum : PF_Err {
    PF_Err_NONE = 0,
    // process_host_pixel returns this when the component throws std::bad_alloc inside the host's
    // iteration.
    PF_Err_OUT_OF_MEMORY = 4,
    // Also the answer for any other exception in a pixel function, and for a component whose host
    // object is missing or, in FrameSetup, of the wrong kind.
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_INVALID_INDEX = 513,
    PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
    PF_Err_INVALID_CALLBACK = 515,
    // Render returns this when the input layer params[0] or in_data->utils is null, before any
    // pixel is touched.
    PF_Err_BAD_CALLBACK_PARAM = 516,
    PF_Interrupt_CANCEL = 517,
};

// Application identifiers (four characters).
constexpr A_long PF_APPL_ID_AFTER_EFFECTS = 0x46585443;  // 'FXTC'
constexpr A_long PF_APPL_ID_PREMIERE = 0x50724d72;       // 'PrMr'

// Out flags.
enum : PF_OutFlags {
    // Each flag is a distinct bit, so several are combined with | into PF_OutData::out_flags; NONE
    // is the empty set.
    PF_OutFlag_NONE = 0,
    PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING = 0x10,
    PF_OutFlag_I_DO_DIALOG = 0x20,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x100,
    PF_OutFlag_PIX_INDEPENDENT = 0x400,
    PF_OutFlag_CUSTOM_UI = 0x8000,
    PF_OutFlag_REFRESH_UI = 0x20000,
    PF_OutFlag_DEEP_COLOR_AWARE = 0x2000000,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x4000000,
};

enum : PF_OutFlags2 {
    // Bits for PF_OutData::out_flags2, combined the same way as the first set.
    PF_OutFlag2_NONE = 0,
    PF_OutFlag2_DOESNT_NEED_EMPTY_PIXELS = 0x40,
    PF_OutFlag2_DO_NOT_CLONE_SEQUENCE_DATA_FOR_RENDER = 0x8000,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 0x8000000,
    PF_OutFlag2_MUTABLE_RENDER_SEQUENCE_DATA_SLOWER = 0x10000000,
};

// Version word of the effect: stage is 0 (develop) .. 3 (release).
constexpr A_u_long PF_Version(A_u_long vers, A_u_long subvers, A_u_long bugvers, A_u_long stage,
                              A_u_long build)
{
    // Packs the fields into one word: build in bits 0-8, stage in 9-10, bugvers in 11-14, subvers
    // in 15-18, the low three bits of vers in 19-21 and its next four in 26-29, leaving 22-25
    // zero. Each field is masked first, so a too-large value loses its high bits instead of
    // spilling into a neighbour: build 512 packs as 0. PF_Version(1, 2, 3, 3, 5) gives 0x80000 |
    // 0x10000 | 0x1800 | 0x600 | 5 = 0x91E05.
    return (((vers >> 3) & 0xf) << 26) | ((vers & 0x7) << 19) | ((subvers & 0xf) << 15) |
           ((bugvers & 0xf) << 11) | ((stage & 0x3) << 9) | (build & 0x1ff);
}

// Parameter types.
enum : PF_ParamType {
    PF_Param_LAYER = 0,
    PF_Param_SLIDER = 1,
    PF_Param_FIX_SLIDER = 2,
    PF_Param_ANGLE = 3,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POINT = 6,
    PF_Param_POPUP = 7,
    PF_Param_CUSTOM = 8,
    PF_Param_NO_DATA = 9,
    PF_Param_FLOAT_SLIDER = 10,
};

enum : PF_ParamFlags {
    PF_ParamFlag_RESERVED1 = 0x1,
    PF_ParamFlag_CANNOT_TIME_VARY = 0x2,
    PF_ParamFlag_CANNOT_INTERP = 0x4,
    PF_ParamFlag_SUPERVISE = 0x40,
};

enum : PF_ParamUIFlags {
    PF_PUI_NONE = 0,
    PF_PUI_TOPIC = 0x1,
    PF_PUI_CONTROL = 0x2,
    PF_PUI_STD_CONTROL_ONLY = 0x4,
    PF_PUI_NO_ECW_UI = 0x8,
    PF_PUI_ECW_SEPARATOR = 0x10,
    PF_PUI_DISABLED = 0x20,
    PF_PUI_INVISIBLE = 0x200,
};

enum : PF_ChangeFlags {
    PF_ChangeFlag_NONE = 0,
    PF_ChangeFlag_CHANGED_VALUE = 1,
};

enum : PF_WorldFlags {
    // Render tests this bit on the output world: when set it iterates with iterate16 and 16-bit
    // pixels, when clear with iterate and 8-bit pixels.
    PF_WorldFlag_DEEP = 1,
    PF_WorldFlag_WRITEABLE = 2,
};

enum : A_long {
    PF_CustomEFlag_NONE = 0,
    PF_CustomEFlag_COMP = 1,
    PF_CustomEFlag_LAYER = 2,
    PF_CustomEFlag_EFFECT = 4,
};

enum : A_short {
    PF_ValueDisplayFlag_NONE = 0,
    PF_ValueDisplayFlag_PERCENT = 1,
    PF_ValueDisplayFlag_PIXEL = 2,
};

// Each limit excludes the terminating null: the char arrays below are sized limit + 1, so a
// 31-character name fills 32 bytes.
constexpr int PF_MAX_EFFECT_NAME_LEN = 31;
constexpr int PF_MAX_EFFECT_MSG_LEN = 255;
constexpr int PF_MAX_PARAM_NAME_LEN = 31;
constexpr int PF_MAX_PARAM_VALUE_LEN = 31;
constexpr int PF_MAX_PARAM_DESCRIPTION_LEN = 31;

// Pixels, as they lie in memory.
typedef struct {
    // Alpha comes first in memory, the same order as argb_float, which process_host_pixel fills
    // alpha-first with one 16-byte store.
    A_u_char alpha, red, green, blue;
} PF_Pixel, PF_Pixel8;

typedef struct {
    // The 16-bit form of the same alpha-first layout, eight bytes per pixel.
    A_u_short alpha, red, green, blue;
} PF_Pixel16;

typedef struct {
    float alpha, red, green, blue;
} PF_PixelFloat, PF_Pixel32;

typedef PF_Pixel* PF_PixelPtr;

typedef struct {
    A_long left, top, right, bottom;
} PF_Rect, PF_LRect;

typedef struct {
    // The scale is num / den; den is unsigned, so any sign is carried by num.
    A_long num;
    A_u_long den;
} PF_RationalScale;

// A world: a frame buffer of 8- or 16-bit ARGB pixels (deep flag) or float.
typedef struct PF_LayerDef {
    void* reserved0;
    void* reserved1;
    PF_WorldFlags world_flags;
    // Typed as 8-bit pixels even in a deep world, so 16-bit access to the same buffer needs a
    // cast.
    PF_PixelPtr data;
    A_long rowbytes;
    A_long width;
    A_long height;
    // Render counts rows as bottom - top: a hint with top 0 and bottom 1080 gives a progress range
    // of 0 to 1080 for the iteration.
    PF_Rect extent_hint;
    void* platform_ref;
    A_long reserved_long1;
    void* reserved_long4;
    PF_RationalScale pix_aspect_ratio;
    void* reserved_long2;
    A_long origin_x;
    A_long origin_y;
    A_long reserved_long3;
    A_long dephault;
} PF_LayerDef, PF_EffectWorld;

// Parameter records.
typedef struct {
    A_long value;
    A_char value_str[PF_MAX_PARAM_VALUE_LEN + 1];
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    A_long valid_min, valid_max;
    A_long slider_min, slider_max;
    A_long dephault;
} PF_SliderDef;

typedef struct {
    PF_Fixed value;
    A_char value_str[PF_MAX_PARAM_VALUE_LEN + 1];
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    PF_Fixed valid_min, valid_max;
    PF_Fixed slider_min, slider_max;
    PF_Fixed dephault;
    A_short precision;
    A_short display_flags;
} PF_FixedSliderDef;

typedef struct {
    // value and phase are double while the limits, default and exponent are float, so comparing
    // value with a limit widens the limit.
    A_FpLong value;
    A_FpLong phase;
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    A_FpShort valid_min, valid_max;
    A_FpShort slider_min, slider_max;
    A_FpShort dephault;
    A_short precision;
    A_short display_flags;
    A_long fs_flags;
    A_FpShort curve_tolerance;
    PF_Boolean useExponent;
    A_FpShort exponent;
} PF_FloatSliderDef;

typedef struct {
    A_long value;
    A_long dephault;
    A_char reserved;
    A_char reserved1;
    A_short reserved2;
    union {
        const A_char* nameptr;
    } u;
} PF_CheckBoxDef;

typedef struct {
    PF_Pixel value;
    PF_Pixel dephault;
} PF_ColorDef;

typedef struct {
    A_long value;
    A_short num_choices;
    A_short dephault;
    union {
        const A_char* namesptr;  // choices separated by '|'
    } u;
} PF_PopupDef;

// Only the member matching the record's param_type is meaningful; Render reads params[0] through
// ld as the input layer world.
typedef union {
    PF_LayerDef ld;
    PF_SliderDef sd;
    PF_FixedSliderDef fd;
    PF_CheckBoxDef bd;
    PF_ColorDef cd;
    PF_PopupDef pd;
    PF_FloatSliderDef fs_d;
} PF_ParamDefUnion;

typedef struct PF_ParamDef {
    union {
        A_long id;                     // when the parameter is added
        PF_ChangeFlags change_flags;   // when the plug-in changes the value
    } uu;
    PF_ParamUIFlags ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    A_char name[PF_MAX_PARAM_NAME_LEN + 1];
    PF_ParamFlags flags;
    A_long unused;
    PF_ParamDefUnion u;
} PF_ParamDef, *PF_ParamDefPtr, **PF_ParamList;

typedef struct {
    // An index into the params array, where index 0 is the input layer, so the component's
    // parameter i sits at i + 1.
    PF_ParamIndex param_index;
} PF_UserChangedParamExtra;

typedef struct {
    A_long events;
    A_long comp_ui_width;
    A_long comp_ui_height;
    A_long comp_ui_alignment;
    A_long layer_ui_width;
    A_long layer_ui_height;
    A_long layer_ui_alignment;
    A_long preview_ui_width;
    A_long preview_ui_height;
    A_long preview_ui_alignment;
} PF_CustomUIInfo;

// Pixel functions called by the host's iteration, once per output pixel.
typedef PF_Err (*PF_IteratePixel8Func)(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out);
typedef PF_Err (*PF_IteratePixel16Func)(void* refcon, A_long x, A_long y, PF_Pixel16* in,
                                        PF_Pixel16* out);

struct PF_InData;

// The callback library's string functions.
typedef struct {
    int (*sprintf)(A_char* buffer, const A_char* format, ...);
    A_char* (*strcpy)(A_char* dst, const A_char* src);
} PF_ANSICallbacks;

// Utility callbacks: worlds and pixel iteration.
typedef struct PF_UtilCallbacks {
    PF_Err (*new_world)(PF_ProgPtrRef effect_ref, A_long width, A_long height, PF_WorldFlags flags,
                        PF_EffectWorld* world);
    PF_Err (*dispose_world)(PF_ProgPtrRef effect_ref, PF_EffectWorld* world);
    // Calls pix_fn for every pixel of dst (within area, the whole world when
    // null), reading src at the same place, from threads of the host's choice.
    PF_Err (*iterate)(struct PF_InData* in_data, A_long progress_base, A_long progress_final,
                      PF_EffectWorld* src, const PF_Rect* area, void* refcon,
                      PF_IteratePixel8Func pix_fn, PF_EffectWorld* dst);
    // Same contract as iterate with 16-bit pixels. Render passes 0 and the row count as the
    // progress range and a null area, so the whole output world is covered, with a refcon that is
    // either the component or its padded table.
    PF_Err (*iterate16)(struct PF_InData* in_data, A_long progress_base, A_long progress_final,
                        PF_EffectWorld* src, const PF_Rect* area, void* refcon,
                        PF_IteratePixel16Func pix_fn, PF_EffectWorld* dst);
    PF_ANSICallbacks ansi;
} PF_UtilCallbacks;

// Interaction callbacks: parameters and custom UI.
typedef struct {
    PF_Err (*checkout_param)(PF_ProgPtrRef effect_ref, PF_ParamIndex index, A_long what_time,
                             A_long time_step, A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtrRef effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtrRef effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
    PF_Err (*register_ui)(PF_ProgPtrRef effect_ref, PF_CustomUIInfo* info);
} PF_InteractCallbacks;

struct SPBasicSuite;

typedef struct PF_InData {
    PF_InteractCallbacks inter;
    // A pointer, unlike inter; Render returns PF_Err_BAD_CALLBACK_PARAM when it is null rather
    // than call through it.
    PF_UtilCallbacks* utils;
    PF_ProgPtrRef effect_ref;
    A_long quality;
    A_short version_major;
    A_short version_minor;
    A_long serial_num;
    A_long appl_id;
    // Counts entries of params including the layer at index 0. take_host_values stops at whichever
    // runs out first: with num_params 4 and five component parameters, only params[1] to params[3]
    // are read.
    A_long num_params;
    A_long reserved;
    A_long what_cpu;
    A_long what_fpu;
    A_long current_time;
    A_long time_step;
    A_long total_time;
    A_long local_time_step;
    A_u_long time_scale;
    A_long field;
    PF_Fixed shutter_angle;
    A_long width;
    A_long height;
    PF_Rect extent_hint;
    A_long output_origin_x;
    A_long output_origin_y;
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    A_long in_flags;
    PF_Handle global_data;
    PF_Handle sequence_data;
    PF_Handle frame_data;
    // Every suite is fetched through this table; each frame command builds an AEGP_SuiteHandler
    // from it before finding the component.
    struct SPBasicSuite* pica_basicP;
    A_long pre_effect_source_origin_x;
    A_long pre_effect_source_origin_y;
    PF_Fixed shutter_phase;
} PF_InData;

typedef struct PF_OutData {
    A_u_long my_version;
    A_char name[PF_MAX_EFFECT_NAME_LEN + 1];
    PF_Handle global_data;
    A_long num_params;
    PF_Handle sequence_data;
    A_long flat_sdata_size;
    PF_Handle frame_data;
    A_long width;
    A_long height;
    A_long origin_x;
    A_long origin_y;
    PF_OutFlags out_flags;
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
    A_long start_sampL;
    A_long dur_sampL;
    A_long dest_snd;
    PF_OutFlags2 out_flags2;
} PF_OutData;

// One function receives every command: cmd is one of the PF_Cmd values, and the same in_data,
// out_data, params, output and extra slots are passed for each.
typedef PF_Err (*PF_EntryPointFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                    PF_ParamDef* params[], PF_LayerDef* output, void* extra);

}  // extern "C"

#include "aex_host/sim_host.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <latch>

namespace aexsim {

// ---------------------------------------------------------------- loading

std::string bundle_library_path(const std::string& bundle)
{
    std::string root = bundle;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::string stem = root.substr(root.find_last_of('/') + 1);
    if (auto dot = stem.rfind('.'); dot != std::string::npos)
        stem.erase(dot);
    return root + "/Contents/Linux-x86-64/" + stem + ".so";
}

std::unique_ptr<plugin_module> plugin_module::load(const std::string& path, std::string& error)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        error = "no such file: " + path;
        return nullptr;
    }
    std::string library = S_ISDIR(st.st_mode) ? bundle_library_path(path) : path;
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = "cannot load " + library + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    void* entry = dlsym(handle, "EntryPointFunc");
    if (!entry) {
        dlclose(handle);
        error = "no EntryPointFunc in " + library;
        return nullptr;
    }
    std::unique_ptr<plugin_module> module(new plugin_module);
    module->library_ = handle;
    module->entry_ = reinterpret_cast<PF_EntryPointFunc>(entry);
    module->path_ = library;
    return module;
}

plugin_module::~plugin_module()
{
    if (library_)
        dlclose(library_);
}

void* plugin_module::symbol(const char* name) const
{
    return dlsym(library_, name);
}

// ---------------------------------------------------------------- frames

frame frame::make(int width, int height, int bits, int row_padding)
{
    frame f;
    f.width = width;
    f.height = height;
    f.bits = bits;
    int pixel = bits == 8 ? 4 : bits == 16 ? 8 : 16;
    f.rowbytes = width * pixel + row_padding;
    f.bytes.assign(static_cast<std::size_t>(f.rowbytes) * height, 0);
    return f;
}

PF_EffectWorld frame::world()
{
    PF_EffectWorld w{};
    w.world_flags = PF_WorldFlag_WRITEABLE | (bits == 16 ? PF_WorldFlag_DEEP : 0);
    w.data = reinterpret_cast<PF_PixelPtr>(bytes.data());
    w.rowbytes = rowbytes;
    w.width = width;
    w.height = height;
    w.extent_hint = PF_Rect{0, 0, width, height};
    w.pix_aspect_ratio = PF_RationalScale{1, 1};
    return w;
}

// ---------------------------------------------------------------- records

struct sim_host::handle_rec {
    std::vector<std::uint8_t> bytes;
    int locks = 0;
};

struct sim_host::world_rec {
    AEGP_WorldType type = AEGP_WorldType_NONE;
    A_long width = 0, height = 0;
    A_u_long rowbytes = 0;
    std::vector<std::uint8_t> data;
    bool disposed = false;
};

struct sim_host::effect_rec {
    instance* inst;
};

struct sim_host::stream_rec {
    instance* inst;
    PF_ParamIndex index;
};

namespace {

struct options_rec {
    instance* inst;
};
struct receipt_rec {
    AEGP_WorldH world;
};

std::atomic<sim_host*> g_active{nullptr};

sim_host& H()
{
    return *sim_host::active();
}

// Records a new object in a set of live ones; the object is freed again if
// the set cannot grow, so a failed allocation never strands it.
template <class Record, class Set>
Record* keep_record(Set& live, std::unique_ptr<Record> record)
{
    live.insert(record.get());
    return record.release();
}

// Forgets and frees a record the host handed out; false for one it does not know.
template <class Record, class Handle>
bool drop_record(std::set<Record*>& live, Handle handle)
{
    auto* record = reinterpret_cast<Record*>(handle);
    if (!live.erase(record))
        return false;
    delete record;
    return true;
}

int pixel_bytes(AEGP_WorldType type)
{
    return type == AEGP_WorldType_8 ? 4 : type == AEGP_WorldType_16 ? 8 : 16;
}

// ---- C callbacks: each forwards to the active host ----

SPErr c_acquire(const char* name, A_long version, const void** suite)
{
    return H().acquire_suite(name, version, suite);
}
SPErr c_release(const char* name, A_long version)
{
    return H().release_suite(name, version);
}
A_Boolean c_is_equal(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}
const SPBasicSuite g_basic{c_acquire, c_release, c_is_equal};

// The message field and the parameter names are the only buffers the effect
// writes with these; both bound the copy so a fault shows as a count.
int c_sprintf(A_char* buffer, const A_char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, PF_MAX_EFFECT_MSG_LEN + 1, format, args);
    va_end(args);
    if (n > PF_MAX_EFFECT_MSG_LEN)
        H().sprintf_overflowed();
    return n;
}
A_long c_suite_sprintf(A_char* buffer, const A_char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, PF_MAX_EFFECT_MSG_LEN + 1, format, args);
    va_end(args);
    if (n > PF_MAX_EFFECT_MSG_LEN)
        H().sprintf_overflowed();
    return n;
}
A_char* c_strcpy(A_char* dst, const A_char* src)
{
    std::size_t n = std::strlen(src);
    if (n > PF_MAX_PARAM_NAME_LEN) {
        H().sprintf_overflowed();
        n = PF_MAX_PARAM_NAME_LEN;
    }
    std::memcpy(dst, src, n);
    dst[n] = 0;
    return dst;
}

PF_Handle c_new_handle(A_u_longlong size)
{
    return H().handle_new(size);
}
void* c_lock_handle(PF_Handle h)
{
    return H().handle_lock(h);
}
void c_unlock_handle(PF_Handle h)
{
    H().handle_unlock(h);
}
void c_dispose_handle(PF_Handle h)
{
    H().handle_dispose(h);
}
A_u_longlong c_handle_size(PF_Handle h)
{
    return H().handle_size(h);
}
PF_Err c_resize_handle(A_u_longlong size, PF_Handle* h)
{
    return H().handle_resize(size, h);
}

PF_Err c_set_options_name(PF_ProgPtrRef, const A_char* name)
{
    return H().set_options_button_name(name);
}
PF_Err c_update_param_ui(PF_ProgPtrRef ref, PF_ParamIndex index, const PF_ParamDef* def)
{
    return H().update_param_ui(ref, index, def);
}
A_Err c_view_has_xform(AEGP_ItemViewP view, A_Boolean* has)
{
    return H().view_has_transform(view, has);
}
A_Err c_xform_to_view(AEGP_ItemViewP view, AEGP_WorldH src, AEGP_WorldH dst)
{
    return H().transform_to_view(view, src, dst);
}
A_Err c_new_effect(AEGP_PluginID, PF_ProgPtrRef ref, AEGP_EffectRefH* out)
{
    return H().new_effect_ref(ref, out);
}
A_Err c_active_item(AEGP_ItemH* item)
{
    return H().active_item(item);
}
A_Err c_mru_view(AEGP_ItemH item, AEGP_ItemViewP* view)
{
    return H().mru_view(item, view);
}
A_Err c_world_new(AEGP_PluginID, AEGP_WorldType type, A_long w, A_long h, AEGP_WorldH* out)
{
    return H().world_new(type, w, h, out);
}
A_Err c_world_dispose(AEGP_WorldH w)
{
    return H().world_dispose(w);
}
A_Err c_world_type(AEGP_WorldH w, AEGP_WorldType* type)
{
    auto* rec = H().find_world(w);
    if (!rec || !type)
        return PF_Err_BAD_CALLBACK_PARAM;
    *type = rec->type;
    return 0;
}
A_Err c_world_size(AEGP_WorldH w, A_long* width, A_long* height)
{
    auto* rec = H().find_world(w);
    if (!rec || !width || !height)
        return PF_Err_BAD_CALLBACK_PARAM;
    *width = rec->width;
    *height = rec->height;
    return 0;
}
A_Err c_world_rowbytes(AEGP_WorldH w, A_u_long* rowbytes)
{
    auto* rec = H().find_world(w);
    if (!rec || !rowbytes)
        return PF_Err_BAD_CALLBACK_PARAM;
    *rowbytes = rec->rowbytes;
    return 0;
}
template <class Pixel>
A_Err world_base(AEGP_WorldH w, AEGP_WorldType wanted, Pixel** base)
{
    auto* rec = H().find_world(w);
    if (!rec || !base || rec->type != wanted)
        return PF_Err_BAD_CALLBACK_PARAM;
    *base = reinterpret_cast<Pixel*>(rec->data.data());
    return 0;
}
A_Err c_base8(AEGP_WorldH w, PF_Pixel8** base)
{
    return world_base(w, AEGP_WorldType_8, base);
}
A_Err c_base16(AEGP_WorldH w, PF_Pixel16** base)
{
    return world_base(w, AEGP_WorldType_16, base);
}
A_Err c_base32(AEGP_WorldH w, PF_PixelFloat** base)
{
    return world_base(w, AEGP_WorldType_32, base);
}
A_Err c_fill_world(AEGP_WorldH w, PF_EffectWorld* out)
{
    auto* rec = H().find_world(w);
    if (!rec || !out)
        return PF_Err_BAD_CALLBACK_PARAM;
    *out = PF_EffectWorld{};
    out->world_flags = PF_WorldFlag_WRITEABLE | (rec->type == AEGP_WorldType_16 ? PF_WorldFlag_DEEP : 0);
    out->data = reinterpret_cast<PF_PixelPtr>(rec->data.data());
    out->rowbytes = static_cast<A_long>(rec->rowbytes);
    out->width = rec->width;
    out->height = rec->height;
    out->extent_hint = PF_Rect{0, 0, rec->width, rec->height};
    out->pix_aspect_ratio = PF_RationalScale{1, 1};
    return 0;
}
A_Err c_upstream(AEGP_PluginID, AEGP_EffectRefH e, AEGP_LayerRenderOptionsH* out)
{
    return H().upstream_options(e, out);
}
A_Err c_dispose_options(AEGP_LayerRenderOptionsH o)
{
    return H().dispose_options(o);
}
A_Err c_render_checkout(AEGP_LayerRenderOptionsH o, AEGP_RenderCancelFunc, void*, AEGP_FrameReceiptH* out)
{
    return H().render_checkout(o, out);
}
A_Err c_receipt_world(AEGP_FrameReceiptH r, AEGP_WorldH* out)
{
    return H().receipt_world(r, out);
}
A_Err c_checkin(AEGP_FrameReceiptH r)
{
    return H().checkin_frame(r);
}
A_Err c_dispose_effect(AEGP_EffectRefH e)
{
    return H().dispose_effect_ref(e);
}
A_Err c_new_stream(AEGP_PluginID, AEGP_EffectRefH e, PF_ParamIndex index, AEGP_StreamRefH* out)
{
    return H().new_stream(e, index, out);
}
A_Err c_dispose_stream(AEGP_StreamRefH s)
{
    return H().dispose_stream(s);
}
A_Err c_set_stream_value(AEGP_PluginID, AEGP_StreamRefH s, AEGP_StreamValue2* v)
{
    return H().set_stream_value(s, v);
}
A_Err c_set_dyn_flag(AEGP_StreamRefH s, AEGP_DynStreamFlags flag, A_Boolean, A_Boolean set)
{
    return H().set_dynamic_flag(s, flag, set);
}

PF_Err c_checkout(PF_ProgPtrRef ref, PF_ParamIndex index, A_long, A_long, A_u_long, PF_ParamDef* param)
{
    return H().checkout_param(ref, index, param);
}
PF_Err c_checkin_param(PF_ProgPtrRef, PF_ParamDef* param)
{
    return H().checkin_param(param);
}
PF_Err c_add_param(PF_ProgPtrRef ref, PF_ParamIndex index, PF_ParamDefPtr def)
{
    return H().add_param(ref, index, def);
}
PF_Err c_register_ui(PF_ProgPtrRef, PF_CustomUIInfo* info)
{
    return H().register_ui(info);
}
PF_Err c_new_pf_world(PF_ProgPtrRef, A_long w, A_long h, PF_WorldFlags flags, PF_EffectWorld* world)
{
    return H().new_world(w, h, flags, world);
}
PF_Err c_dispose_pf_world(PF_ProgPtrRef, PF_EffectWorld* world)
{
    return H().dispose_world(world);
}
PF_Err c_iterate(PF_InData* in, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area, void* refcon,
                 PF_IteratePixel8Func fn, PF_EffectWorld* dst)
{
    return H().iterate8(in, src, area, refcon, fn, dst);
}
PF_Err c_iterate16(PF_InData* in, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area, void* refcon,
                   PF_IteratePixel16Func fn, PF_EffectWorld* dst)
{
    return H().iterate16(in, src, area, refcon, fn, dst);
}

const PF_ANSICallbacksSuite1 g_ansi_suite{c_suite_sprintf, c_strcpy};
const PF_HandleSuite2 g_handle_suite{c_new_handle, c_lock_handle, c_unlock_handle,
                                     c_dispose_handle, c_handle_size, c_resize_handle};
const PF_EffectUISuite1 g_effect_ui_suite{c_set_options_name};
const PF_ParamUtilsSuite3 g_param_utils_suite{c_update_param_ui};
const PF_ColorSettingsSuite3 g_color_suite{c_view_has_xform, c_xform_to_view};
const AEGP_PFInterfaceSuite1 g_pf_interface_suite{c_new_effect};
const AEGP_ItemSuite13 g_item_suite{c_active_item, c_mru_view};
const AEGP_WorldSuite3 g_world_suite{c_world_new, c_world_dispose, c_world_type, c_world_size,
                                     c_world_rowbytes, c_base8, c_base16, c_base32, c_fill_world};
const AEGP_LayerRenderOptionsSuite2 g_lro_suite{c_upstream, c_dispose_options};
const AEGP_RenderSuite5 g_render5_suite{c_checkin};
const AEGP_RenderSuite8 g_render8_suite{c_render_checkout, c_receipt_world, c_checkin};
const AEGP_EffectSuite1 g_effect_suite{c_dispose_effect};
const AEGP_StreamSuite9 g_stream_suite{c_new_stream, c_dispose_stream, c_set_stream_value};
const AEGP_DynamicStreamSuite5 g_dyn_stream_suite{c_set_dyn_flag};

struct suite_entry {
    const char* name;
    A_long version;
    const void* table;
};
const suite_entry g_suites[] = {
    {kPFANSISuite, 1, &g_ansi_suite},
    {kPFHandleSuite, 2, &g_handle_suite},
    {kPFEffectUISuite, 1, &g_effect_ui_suite},
    {kPFParamUtilsSuite, 3, &g_param_utils_suite},
    {kPFColorSettingsSuite, 3, &g_color_suite},
    {kAEGPPFInterfaceSuite, 1, &g_pf_interface_suite},
    {kAEGPItemSuite, 13, &g_item_suite},
    {kAEGPWorldSuite, 3, &g_world_suite},
    {kAEGPLayerRenderOptionsSuite, 2, &g_lro_suite},
    {kAEGPRenderSuite, 5, &g_render5_suite},
    {kAEGPRenderSuite, 8, &g_render8_suite},
    {kAEGPEffectSuite, 1, &g_effect_suite},
    {kAEGPEffectSuite, 2, &g_effect_suite},
    {kAEGPStreamSuite, 7, &g_stream_suite},
    {kAEGPStreamSuite, 9, &g_stream_suite},
    {kAEGPDynamicStreamSuite, 5, &g_dyn_stream_suite},
};

static_assert(std::size(g_suites) == 16, "one use count per suite (sim_host::acquired_)");

} // namespace

// ---------------------------------------------------------------- host

sim_host::sim_host(PF_EntryPointFunc entry, application app) : entry_(entry), app_(app)
{
    utils_.new_world = c_new_pf_world;
    utils_.dispose_world = c_dispose_pf_world;
    utils_.iterate = c_iterate;
    utils_.iterate16 = c_iterate16;
    utils_.ansi.sprintf = c_sprintf;
    utils_.ansi.strcpy = c_strcpy;
    g_active.store(this);
}

sim_host::~sim_host()
{
    sim_host* self = this;
    g_active.compare_exchange_strong(self, nullptr);
    for (handle_rec* h : handles_)
        delete h;
    for (effect_rec* e : effect_refs_)
        delete e;
    for (stream_rec* s : streams_)
        delete s;
    for (void* o : options_)
        delete static_cast<options_rec*>(o);
    for (void* r : receipts_)
        delete static_cast<receipt_rec*>(r);
    for (void* w : pf_worlds_)
        delete[] static_cast<std::uint8_t*>(w);
}

sim_host* sim_host::active()
{
    return g_active.load();
}

A_long sim_host::appl_id() const
{
    if (has_appl_id_override_)
        return appl_id_override_;
    switch (app_) {
    case application::after_effects:
        return PF_APPL_ID_AFTER_EFFECTS;
    case application::premiere_pro:
        return PF_APPL_ID_PREMIERE;
    default:
        return 0x54455354;  // 'TEST'
    }
}

void sim_host::withhold_suite(const std::string& name, A_long version)
{
    std::lock_guard lock(mutex_);
    withheld_.insert({name, version});
}

void sim_host::restore_suites()
{
    std::lock_guard lock(mutex_);
    withheld_.clear();
    withhold_all_ = false;
    suite_access_ = true;
}

void sim_host::set_active_view(bool has_item, bool has_view, bool has_transform)
{
    has_item_ = has_item;
    has_view_ = has_view;
    has_transform_ = has_transform;
}

float sim_host::view_transform(float v)
{
    return std::sqrt(std::clamp(v, 0.0f, 1.0f));
}

namespace {
// Index of a suite in g_suites; -1 when the host has none by that name and version.
int suite_slot(const char* name, A_long version)
{
    if (!name)
        return -1;
    for (std::size_t i = 0; i < std::size(g_suites); ++i)
        if (g_suites[i].version == version && std::strcmp(g_suites[i].name, name) == 0)
            return static_cast<int>(i);
    return -1;
}
} // namespace

SPErr sim_host::acquire_suite(const char* name, A_long version, const void** suite)
{
    if (!suite)
        return kSPSuiteNotFoundError;
    *suite = nullptr;
    int slot = suite_slot(name, version);
    std::lock_guard lock(mutex_);
    if (slot < 0 || withhold_all_ || withheld_.count({name, version}))
        return kSPSuiteNotFoundError;
    *suite = g_suites[slot].table;
    ++acquired_[static_cast<std::size_t>(slot)];
    return kSPNoError;
}

// Allocates nothing: effects release their suites from destructors.
SPErr sim_host::release_suite(const char* name, A_long version)
{
    int slot = suite_slot(name, version);
    std::lock_guard lock(mutex_);
    if (slot < 0 || acquired_[static_cast<std::size_t>(slot)] <= 0)
        return kSPSuiteNotFoundError;
    --acquired_[static_cast<std::size_t>(slot)];
    return kSPNoError;
}

long sim_host::unreleased_suites() const
{
    std::lock_guard lock(mutex_);
    long n = 0;
    for (long count : acquired_)
        n += count;
    return n;
}

// ---- handles ----

PF_Handle sim_host::handle_new(A_u_longlong size)
{
    if (fail_new_handle_)
        return nullptr;
    auto h = std::make_unique<handle_rec>();
    h->bytes.assign(size, 0);
    std::lock_guard lock(mutex_);
    return reinterpret_cast<PF_Handle>(keep_record(handles_, std::move(h)));
}

void* sim_host::handle_lock(PF_Handle handle)
{
    std::lock_guard lock(mutex_);
    auto* h = reinterpret_cast<handle_rec*>(handle);
    if (!handles_.count(h))
        return nullptr;
    ++h->locks;
    return h->bytes.data();
}

void sim_host::handle_unlock(PF_Handle handle)
{
    std::lock_guard lock(mutex_);
    auto* h = reinterpret_cast<handle_rec*>(handle);
    if (handles_.count(h) && h->locks > 0)
        --h->locks;
}

void sim_host::handle_dispose(PF_Handle handle)
{
    std::lock_guard lock(mutex_);
    drop_record(handles_, handle);
}

int sim_host::handle_locks(PF_Handle handle) const
{
    std::lock_guard lock(mutex_);
    auto* h = reinterpret_cast<handle_rec*>(handle);
    return handles_.count(h) ? h->locks : -1;
}

A_u_longlong sim_host::handle_size(PF_Handle handle)
{
    std::lock_guard lock(mutex_);
    auto* h = reinterpret_cast<handle_rec*>(handle);
    return handles_.count(h) ? h->bytes.size() : 0;
}

// A resize moves the block, as a real host may: the old handle is gone.
PF_Err sim_host::handle_resize(A_u_longlong size, PF_Handle* handle)
{
    if (!handle)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (fail_resize_)
        return PF_Err_OUT_OF_MEMORY;
    std::lock_guard lock(mutex_);
    auto* h = reinterpret_cast<handle_rec*>(*handle);
    if (!handles_.count(h) || h->locks > 0)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    auto moved = std::make_unique<handle_rec>();
    moved->bytes = h->bytes;
    moved->bytes.resize(size, 0);
    handle_rec* kept = keep_record(handles_, std::move(moved));
    drop_record(handles_, h);
    *handle = reinterpret_cast<PF_Handle>(kept);
    return PF_Err_NONE;
}

std::vector<std::uint8_t> sim_host::handle_bytes(PF_Handle handle) const
{
    std::lock_guard lock(mutex_);
    auto* h = reinterpret_cast<handle_rec*>(handle);
    return handles_.count(h) ? h->bytes : std::vector<std::uint8_t>{};
}

PF_Handle sim_host::new_handle_with(const std::vector<std::uint8_t>& bytes)
{
    auto h = std::make_unique<handle_rec>();
    h->bytes = bytes;
    std::lock_guard lock(mutex_);
    return reinterpret_cast<PF_Handle>(keep_record(handles_, std::move(h)));
}

std::size_t sim_host::live_handles() const
{
    std::lock_guard lock(mutex_);
    return handles_.size();
}

// ---- parameters ----

PF_Err sim_host::add_param(PF_ProgPtrRef, PF_ParamIndex, PF_ParamDefPtr def)
{
    if (!def)
        return PF_Err_BAD_CALLBACK_PARAM;
    std::lock_guard lock(mutex_);
    auto index = static_cast<PF_ParamIndex>(published_.size());
    if (index == fail_add_param_index_)
        return fail_add_param_err_;
    PF_ParamDef copy = *def;
    // The effect's strings may be temporaries: keep our own copies.
    if (copy.param_type == PF_Param_POPUP) {
        strings_.emplace_back(def->u.pd.u.namesptr ? def->u.pd.u.namesptr : "");
        choices_[index] = strings_.back();
        copy.u.pd.u.namesptr = strings_.back().c_str();
    } else if (copy.param_type == PF_Param_CHECKBOX) {
        strings_.emplace_back(def->u.bd.u.nameptr ? def->u.bd.u.nameptr : "");
        labels_[index] = strings_.back();
        copy.u.bd.u.nameptr = strings_.back().c_str();
    }
    published_.push_back(copy);
    return PF_Err_NONE;
}

const std::string& sim_host::choices(PF_ParamIndex index) const
{
    static const std::string none;
    auto it = choices_.find(index);
    return it == choices_.end() ? none : it->second;
}

const std::string& sim_host::checkbox_label(PF_ParamIndex index) const
{
    static const std::string none;
    auto it = labels_.find(index);
    return it == labels_.end() ? none : it->second;
}

PF_Err sim_host::register_ui(PF_CustomUIInfo* info)
{
    if (!info)
        return PF_Err_BAD_CALLBACK_PARAM;
    custom_ui_events_ = info->events;
    return PF_Err_NONE;
}

instance* sim_host::instance_of(PF_ProgPtrRef ref)
{
    return reinterpret_cast<instance*>(ref);
}

PF_Err sim_host::checkout_param(PF_ProgPtrRef ref, PF_ParamIndex index, PF_ParamDef* param)
{
    instance* inst = instance_of(ref);
    if (!inst || !param || index < 0)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (index == 0) {
        *param = PF_ParamDef{};
        param->param_type = PF_Param_LAYER;
        if (!inst->input.bytes.empty())
            param->u.ld = inst->input.world();
    } else {
        std::lock_guard lock(inst->params_mutex);
        if (static_cast<std::size_t>(index) >= inst->params.size())
            return PF_Err_INVALID_INDEX;
        *param = inst->params[index];
    }
    ++checkouts_;
    return PF_Err_NONE;
}

PF_Err sim_host::checkin_param(PF_ParamDef* param)
{
    if (!param)
        return PF_Err_BAD_CALLBACK_PARAM;
    --checkouts_;
    return PF_Err_NONE;
}

std::size_t sim_host::live_checkouts() const
{
    return static_cast<std::size_t>(checkouts_.load());
}

PF_Err sim_host::update_param_ui(PF_ProgPtrRef ref, PF_ParamIndex index, const PF_ParamDef* def)
{
    instance* inst = instance_of(ref);
    std::lock_guard lock(mutex_);
    if (!inst || !def || index < 0 || static_cast<std::size_t>(index) >= inst->params.size())
        return PF_Err_BAD_CALLBACK_PARAM;
    std::lock_guard params_lock(inst->params_mutex);
    inst->params[index].ui_flags = def->ui_flags;
    inst->ui_updates.push_back(index);
    return PF_Err_NONE;
}

PF_Err sim_host::set_options_button_name(const char* name)
{
    std::lock_guard lock(mutex_);
    options_button_ = name ? name : "";
    return PF_Err_NONE;
}

// ---- worlds ----

A_Err sim_host::world_new(AEGP_WorldType type, A_long w, A_long h, AEGP_WorldH* out)
{
    if (!out)
        return PF_Err_BAD_CALLBACK_PARAM;
    *out = nullptr;
    if (fail_world_new_ || w <= 0 || h <= 0 || type < AEGP_WorldType_8 || type > AEGP_WorldType_32)
        return PF_Err_OUT_OF_MEMORY;
    auto rec = std::make_unique<world_rec>();
    rec->type = type;
    rec->width = w;
    rec->height = h;
    rec->rowbytes = static_cast<A_u_long>(w * pixel_bytes(type) + 32);  // padded rows, as hosts do
    rec->data.assign(static_cast<std::size_t>(rec->rowbytes) * h, 0xcd);
    std::lock_guard lock(mutex_);
    world_store_.reserve(world_store_.size() + 1);
    world_history_.reserve(world_history_.size() + 1);
    worlds_.insert(rec.get());
    world_history_.push_back(rec.get());
    ++worlds_created_;
    *out = reinterpret_cast<AEGP_WorldH>(rec.get());
    world_store_.push_back(std::move(rec));
    return 0;
}

A_Err sim_host::world_dispose(AEGP_WorldH w)
{
    std::lock_guard lock(mutex_);
    auto* rec = reinterpret_cast<world_rec*>(w);
    if (!worlds_.erase(rec))
        return PF_Err_BAD_CALLBACK_PARAM;
    rec->disposed = true;
    return 0;
}

sim_host::world_rec* sim_host::find_world(AEGP_WorldH w)
{
    std::lock_guard lock(mutex_);
    auto* rec = reinterpret_cast<world_rec*>(w);
    return worlds_.count(rec) ? rec : nullptr;
}

std::size_t sim_host::live_worlds() const
{
    std::lock_guard lock(mutex_);
    return worlds_.size() + pf_worlds_.size();
}

std::vector<PF_PixelFloat> sim_host::world_pixels_float(std::size_t creation_index) const
{
    std::lock_guard lock(mutex_);
    std::vector<PF_PixelFloat> pixels;
    if (creation_index >= world_history_.size())
        return pixels;
    const world_rec* rec = world_history_[creation_index];
    if (rec->type != AEGP_WorldType_32)
        return pixels;
    for (A_long y = 0; y < rec->height; ++y) {
        auto* row = reinterpret_cast<const PF_PixelFloat*>(rec->data.data() + y * rec->rowbytes);
        pixels.insert(pixels.end(), row, row + rec->width);
    }
    return pixels;
}

PF_Err sim_host::new_world(A_long w, A_long h, PF_WorldFlags flags, PF_EffectWorld* world)
{
    if (!world || w <= 0 || h <= 0)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (fail_world_new_)
        return PF_Err_OUT_OF_MEMORY;
    int pixel = (flags & PF_WorldFlag_DEEP) ? 8 : 4;
    A_long rowbytes = w * pixel;
    auto buffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(rowbytes) * h);
    std::uint8_t* data = buffer.get();
    *world = PF_EffectWorld{};
    world->world_flags = (flags & PF_WorldFlag_DEEP) | PF_WorldFlag_WRITEABLE;
    world->data = reinterpret_cast<PF_PixelPtr>(data);
    world->rowbytes = rowbytes;
    world->width = w;
    world->height = h;
    world->extent_hint = PF_Rect{0, 0, w, h};
    world->pix_aspect_ratio = PF_RationalScale{1, 1};
    std::lock_guard lock(mutex_);
    pf_worlds_.insert(data);
    buffer.release();
    return PF_Err_NONE;
}

PF_Err sim_host::dispose_world(PF_EffectWorld* world)
{
    if (!world)
        return PF_Err_BAD_CALLBACK_PARAM;
    std::lock_guard lock(mutex_);
    if (!pf_worlds_.erase(world->data))
        return PF_Err_BAD_CALLBACK_PARAM;
    delete[] reinterpret_cast<std::uint8_t*>(world->data);
    world->data = nullptr;
    return PF_Err_NONE;
}

// ---- iteration ----

template <class Pixel, class Fn>
PF_Err sim_host::iterate_rows(PF_EffectWorld* src, const PF_Rect* area, void* refcon, Fn fn,
                              PF_EffectWorld* dst)
{
    if (!dst || !fn || !dst->data)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (PF_Err forced = iterate_error_.load())
        return forced;
    PF_Rect r = area ? *area : PF_Rect{0, 0, dst->width, dst->height};
    r.left = std::max<A_long>(r.left, 0);
    r.top = std::max<A_long>(r.top, 0);
    r.right = std::min<A_long>(r.right, dst->width);
    r.bottom = std::min<A_long>(r.bottom, dst->height);
    int rows = std::max<A_long>(0, r.bottom - r.top);
    int n = std::max(1, std::min(iterate_threads_.load(), rows));
    std::vector<PF_Err> errors(n, PF_Err_NONE);
    std::mutex ids_mutex;
    std::set<std::thread::id> ids;
    auto band = [&](int t) {
        {
            std::lock_guard lock(ids_mutex);
            ids.insert(std::this_thread::get_id());
        }
        // Everything the pixel loop reads is copied here: the shared values
        // sit beside the first band's stack, which every pixel call writes.
        const PF_Rect area_rect = r;
        const int y0 = area_rect.top + rows * t / n, y1 = area_rect.top + rows * (t + 1) / n;
        const Fn pixel = fn;
        void* const data = refcon;
        const PF_EffectWorld out_world = *dst;
        const bool has_src = src && src->data;
        const PF_EffectWorld in_world = has_src ? *src : PF_EffectWorld{};
        const Pixel zero{};
        PF_Err failed = PF_Err_NONE;
        for (int y = y0; y < y1 && !failed; ++y) {
            auto* out_row = reinterpret_cast<Pixel*>(reinterpret_cast<std::uint8_t*>(out_world.data) + std::size_t(y) * out_world.rowbytes);
            Pixel* in_row = nullptr;
            if (has_src && y < in_world.height)
                in_row = reinterpret_cast<Pixel*>(reinterpret_cast<std::uint8_t*>(in_world.data) + std::size_t(y) * in_world.rowbytes);
            for (int x = area_rect.left; x < area_rect.right; ++x) {
                Pixel in = in_row && x < in_world.width ? in_row[x] : zero;
                if (PF_Err err = pixel(data, x, y, &in, &out_row[x])) {
                    failed = err;
                    break;
                }
            }
        }
        errors[t] = failed;
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < n; ++t)
        threads.emplace_back(band, t);
    band(0);
    for (auto& th : threads)
        th.join();
    last_iterate_threads_ = ids.size();
    for (PF_Err e : errors)
        if (e)
            return e;
    return PF_Err_NONE;
}

PF_Err sim_host::iterate8(PF_InData*, PF_EffectWorld* src, const PF_Rect* area, void* refcon,
                          PF_IteratePixel8Func fn, PF_EffectWorld* dst)
{
    if (dst && (dst->world_flags & PF_WorldFlag_DEEP))
        return PF_Err_BAD_CALLBACK_PARAM;
    return iterate_rows<PF_Pixel8>(src, area, refcon, fn, dst);
}

PF_Err sim_host::iterate16(PF_InData*, PF_EffectWorld* src, const PF_Rect* area, void* refcon,
                           PF_IteratePixel16Func fn, PF_EffectWorld* dst)
{
    if (dst && !(dst->world_flags & PF_WorldFlag_DEEP))
        return PF_Err_BAD_CALLBACK_PARAM;
    return iterate_rows<PF_Pixel16>(src, area, refcon, fn, dst);
}

// ---- effect references and streams ----

A_Err sim_host::new_effect_ref(PF_ProgPtrRef ref, AEGP_EffectRefH* out)
{
    if (!out)
        return PF_Err_BAD_CALLBACK_PARAM;
    *out = nullptr;
    if (fail_effect_ref_ || !ref)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    auto e = std::make_unique<effect_rec>(effect_rec{instance_of(ref)});
    std::lock_guard lock(mutex_);
    *out = reinterpret_cast<AEGP_EffectRefH>(keep_record(effect_refs_, std::move(e)));
    return 0;
}

A_Err sim_host::dispose_effect_ref(AEGP_EffectRefH handle)
{
    std::lock_guard lock(mutex_);
    return drop_record(effect_refs_, handle) ? 0 : PF_Err_BAD_CALLBACK_PARAM;
}

std::size_t sim_host::live_effect_refs() const
{
    std::lock_guard lock(mutex_);
    return effect_refs_.size();
}

A_Err sim_host::new_stream(AEGP_EffectRefH handle, PF_ParamIndex index, AEGP_StreamRefH* out)
{
    if (!out)
        return PF_Err_BAD_CALLBACK_PARAM;
    *out = nullptr;
    std::lock_guard lock(mutex_);
    auto* e = reinterpret_cast<effect_rec*>(handle);
    if (!effect_refs_.count(e) || index < 0 || static_cast<std::size_t>(index) >= e->inst->params.size())
        return PF_Err_BAD_CALLBACK_PARAM;
    *out = reinterpret_cast<AEGP_StreamRefH>(
        keep_record(streams_, std::make_unique<stream_rec>(stream_rec{e->inst, index})));
    return 0;
}

A_Err sim_host::dispose_stream(AEGP_StreamRefH handle)
{
    std::lock_guard lock(mutex_);
    return drop_record(streams_, handle) ? 0 : PF_Err_BAD_CALLBACK_PARAM;
}

std::size_t sim_host::live_streams() const
{
    std::lock_guard lock(mutex_);
    return streams_.size();
}

A_Err sim_host::set_stream_value(AEGP_StreamRefH handle, AEGP_StreamValue2* v)
{
    instance* inst;
    stream_write write;
    {
        std::lock_guard lock(mutex_);
        auto* s = reinterpret_cast<stream_rec*>(handle);
        if (!streams_.count(s) || !v)
            return PF_Err_BAD_CALLBACK_PARAM;
        inst = s->inst;
        write = stream_write{s->index, v->val};
        inst->stream_writes.push_back(write);
    }
    if (stream_observer_)
        stream_observer_(*inst, write);
    return 0;
}

A_Err sim_host::set_dynamic_flag(AEGP_StreamRefH handle, AEGP_DynStreamFlags flag, A_Boolean set)
{
    std::lock_guard lock(mutex_);
    auto* s = reinterpret_cast<stream_rec*>(handle);
    if (!streams_.count(s))
        return PF_Err_BAD_CALLBACK_PARAM;
    auto& flags = s->inst->dynamic_flags[s->index];
    flags = set ? (flags | flag) : (flags & ~flag);
    return 0;
}

// ---- colour management and upstream frames ----

A_Err sim_host::active_item(AEGP_ItemH* item)
{
    if (!item)
        return PF_Err_BAD_CALLBACK_PARAM;
    static int the_item;
    *item = has_item_ ? reinterpret_cast<AEGP_ItemH>(&the_item) : nullptr;
    return 0;
}

A_Err sim_host::mru_view(AEGP_ItemH item, AEGP_ItemViewP* view)
{
    if (!view || !item)
        return PF_Err_BAD_CALLBACK_PARAM;
    static int the_view;
    *view = has_view_ ? reinterpret_cast<AEGP_ItemViewP>(&the_view) : nullptr;
    return 0;
}

A_Err sim_host::view_has_transform(AEGP_ItemViewP view, A_Boolean* has)
{
    if (!view || !has)
        return PF_Err_BAD_CALLBACK_PARAM;
    *has = has_transform_;
    return 0;
}

A_Err sim_host::transform_to_view(AEGP_ItemViewP view, AEGP_WorldH src_h, AEGP_WorldH dst_h)
{
    world_rec* src = find_world(src_h);
    world_rec* dst = find_world(dst_h);
    if (!view || !src || !dst || src->type != dst->type || src->width != dst->width ||
        src->height != dst->height)
        return PF_Err_BAD_CALLBACK_PARAM;
    for (A_long y = 0; y < src->height; ++y) {
        std::uint8_t* in = src->data.data() + y * src->rowbytes;
        std::uint8_t* out = dst->data.data() + y * dst->rowbytes;
        for (A_long x = 0; x < src->width; ++x) {
            if (src->type == AEGP_WorldType_32) {
                PF_PixelFloat p;
                std::memcpy(&p, in + x * 16, 16);
                p = {p.alpha, view_transform(p.red), view_transform(p.green), view_transform(p.blue)};
                std::memcpy(out + x * 16, &p, 16);
            } else if (src->type == AEGP_WorldType_16) {
                PF_Pixel16 p;
                std::memcpy(&p, in + x * 8, 8);
                auto t = [](A_u_short c) {
                    return static_cast<A_u_short>(std::lround(view_transform(c / 32768.0f) * 32768.0f));
                };
                p = {p.alpha, t(p.red), t(p.green), t(p.blue)};
                std::memcpy(out + x * 8, &p, 8);
            } else {
                PF_Pixel8 p;
                std::memcpy(&p, in + x * 4, 4);
                auto t = [](A_u_char c) {
                    return static_cast<A_u_char>(std::lround(view_transform(c / 255.0f) * 255.0f));
                };
                p = {p.alpha, t(p.red), t(p.green), t(p.blue)};
                std::memcpy(out + x * 4, &p, 4);
            }
        }
    }
    return 0;
}

A_Err sim_host::upstream_options(AEGP_EffectRefH handle, AEGP_LayerRenderOptionsH* out)
{
    if (!out)
        return PF_Err_BAD_CALLBACK_PARAM;
    *out = nullptr;
    std::lock_guard lock(mutex_);
    auto* e = reinterpret_cast<effect_rec*>(handle);
    if (!effect_refs_.count(e))
        return PF_Err_BAD_CALLBACK_PARAM;
    *out = reinterpret_cast<AEGP_LayerRenderOptionsH>(
        keep_record(options_, std::make_unique<options_rec>(options_rec{e->inst})));
    return 0;
}

A_Err sim_host::dispose_options(AEGP_LayerRenderOptionsH handle)
{
    std::lock_guard lock(mutex_);
    if (!options_.erase(handle))
        return PF_Err_BAD_CALLBACK_PARAM;
    delete reinterpret_cast<options_rec*>(handle);
    return 0;
}

A_Err sim_host::render_checkout(AEGP_LayerRenderOptionsH handle, AEGP_FrameReceiptH* out)
{
    if (!out)
        return PF_Err_BAD_CALLBACK_PARAM;
    *out = nullptr;
    instance* inst;
    {
        std::lock_guard lock(mutex_);
        if (!options_.count(handle))
            return PF_Err_BAD_CALLBACK_PARAM;
        inst = reinterpret_cast<options_rec*>(handle)->inst;
    }
    const frame& in = inst->input;
    if (in.bytes.empty())
        return PF_Err_BAD_CALLBACK_PARAM;
    AEGP_WorldType type = in.bits == 8 ? AEGP_WorldType_8 : in.bits == 16 ? AEGP_WorldType_16 : AEGP_WorldType_32;
    AEGP_WorldH world = nullptr;
    if (A_Err err = world_new(type, in.width, in.height, &world))
        return err;
    world_rec* rec = find_world(world);
    std::size_t row = static_cast<std::size_t>(in.width) * pixel_bytes(type);
    for (int y = 0; y < in.height; ++y)
        std::memcpy(rec->data.data() + y * rec->rowbytes, in.row(y), row);
    auto receipt = std::make_unique<receipt_rec>(receipt_rec{world});
    std::lock_guard lock(mutex_);
    *out = reinterpret_cast<AEGP_FrameReceiptH>(keep_record(receipts_, std::move(receipt)));
    return 0;
}

A_Err sim_host::receipt_world(AEGP_FrameReceiptH handle, AEGP_WorldH* out)
{
    std::lock_guard lock(mutex_);
    if (!out || !receipts_.count(handle))
        return PF_Err_BAD_CALLBACK_PARAM;
    *out = reinterpret_cast<receipt_rec*>(handle)->world;
    return 0;
}

A_Err sim_host::checkin_frame(AEGP_FrameReceiptH handle)
{
    AEGP_WorldH world;
    {
        std::lock_guard lock(mutex_);
        if (!receipts_.erase(handle))
            return PF_Err_BAD_CALLBACK_PARAM;
        auto* r = reinterpret_cast<receipt_rec*>(handle);
        world = r->world;
        delete r;
    }
    return world_dispose(world);
}

// ---------------------------------------------------------------- commands

void sim_host::prepare(PF_InData& in, instance* inst)
{
    in = PF_InData{};
    in.inter.checkout_param = c_checkout;
    in.inter.checkin_param = c_checkin_param;
    in.inter.add_param = c_add_param;
    in.inter.register_ui = c_register_ui;
    in.utils = &utils_;
    in.effect_ref = reinterpret_cast<PF_ProgPtrRef>(inst ? inst : &global_);
    in.quality = 1;
    in.version_major = 13;
    in.version_minor = 28;
    in.appl_id = appl_id();
    in.num_params = static_cast<A_long>(inst ? inst->params.size() : published_.size());
    in.current_time = inst ? inst->current_time : 0;
    in.time_step = 1;
    in.total_time = 240;
    in.local_time_step = 1;
    in.time_scale = 24;
    in.width = inst ? inst->input.width : 0;
    in.height = inst ? inst->input.height : 0;
    in.extent_hint = PF_Rect{0, 0, in.width, in.height};
    in.downsample_x = in.downsample_y = in.pixel_aspect_ratio = PF_RationalScale{1, 1};
    if (inst) {
        std::lock_guard lock(inst->params_mutex);
        in.sequence_data = inst->sequence_data;
    } else {
        in.sequence_data = nullptr;
    }
    in.pica_basicP = suite_access_ ? const_cast<SPBasicSuite*>(&g_basic) : nullptr;
}

PF_InData sim_host::make_in_data(instance* inst)
{
    PF_InData in;
    prepare(in, inst);
    return in;
}

command_result sim_host::send(PF_Cmd cmd, instance* inst, PF_ParamDef** params, PF_LayerDef* output,
                              void* extra)
{
    PF_InData in;
    prepare(in, inst);
    command_result result;
    if (entry_observer_)
        entry_observer_(true);
    result.err = entry_(cmd, &in, &result.out, params, output, extra);
    if (entry_observer_)
        entry_observer_(false);
    switch (cmd) {
    case PF_Cmd_GLOBAL_SETUP:
        if (!result.err) {
            out_flags_ = result.out.out_flags;
            out_flags2_ = result.out.out_flags2;
            version_ = result.out.my_version;
        }
        break;
    case PF_Cmd_PARAMS_SETUP:
        declared_params_ = result.out.num_params;
        break;
    case PF_Cmd_SEQUENCE_SETUP:
    case PF_Cmd_SEQUENCE_RESETUP:
    case PF_Cmd_SEQUENCE_FLATTEN:
    case PF_Cmd_DO_DIALOG:
        if (inst) {
            std::lock_guard lock(inst->params_mutex);
            if (result.out.sequence_data)
                inst->sequence_data = result.out.sequence_data;
            else if (in.sequence_data != inst->sequence_data)
                inst->sequence_data = in.sequence_data;
        }
        break;
    case PF_Cmd_SEQUENCE_SETDOWN:
        if (inst && !result.err) {
            std::lock_guard lock(inst->params_mutex);
            inst->sequence_data = result.out.sequence_data;
        }
        break;
    default:
        break;
    }
    return result;
}

command_result sim_host::about()
{
    return send(PF_Cmd_ABOUT, nullptr);
}

command_result sim_host::global_setup()
{
    return send(PF_Cmd_GLOBAL_SETUP, nullptr);
}

command_result sim_host::global_setdown()
{
    return send(PF_Cmd_GLOBAL_SETDOWN, nullptr);
}

command_result sim_host::params_setup()
{
    {
        std::lock_guard lock(mutex_);
        published_.clear();
        choices_.clear();
        labels_.clear();
        custom_ui_events_ = -1;
        // The host itself puts the input layer first.
        PF_ParamDef layer{};
        layer.param_type = PF_Param_LAYER;
        published_.push_back(layer);
    }
    return send(PF_Cmd_PARAMS_SETUP, nullptr);
}

instance* sim_host::create_instance()
{
    auto inst = std::make_unique<instance>();
    std::lock_guard lock(mutex_);
    inst->params = published_;
    instances_.push_back(std::move(inst));
    return instances_.back().get();
}

command_result sim_host::sequence_setup(instance* inst)
{
    return send(PF_Cmd_SEQUENCE_SETUP, inst);
}

command_result sim_host::sequence_resetup(instance* inst)
{
    return send(PF_Cmd_SEQUENCE_RESETUP, inst);
}

command_result sim_host::sequence_flatten(instance* inst)
{
    return send(PF_Cmd_SEQUENCE_FLATTEN, inst);
}

command_result sim_host::sequence_setdown(instance* inst)
{
    return send(PF_Cmd_SEQUENCE_SETDOWN, inst);
}

namespace {

// The effect gets copies of the parameters for one command, as a host hands
// them out; values it marks changed are taken back afterwards.
struct param_copies {
    std::vector<PF_ParamDef> defs;
    std::vector<PF_ParamDef*> ptrs;
    explicit param_copies(instance& inst)
    {
        {
            std::lock_guard lock(inst.params_mutex);
            defs = inst.params;
        }
        point();
    }
    // Values of the instance's parameters at another time (keyframes).
    explicit param_copies(const std::vector<PF_ParamDef>& values) : defs(values) { point(); }
    void point()
    {
        for (auto& d : defs) {
            d.uu.change_flags = PF_ChangeFlag_NONE;
            ptrs.push_back(&d);
        }
    }
    void take_back(instance& inst) const
    {
        std::lock_guard lock(inst.params_mutex);
        for (std::size_t i = 0; i < defs.size() && i < inst.params.size(); ++i)
            if (defs[i].uu.change_flags & PF_ChangeFlag_CHANGED_VALUE)
                inst.params[i].u = defs[i].u;
    }
};

} // namespace

command_result sim_host::do_dialog(instance* inst)
{
    param_copies copies(*inst);
    if (!inst->input.bytes.empty())
        copies.defs[0].u.ld = inst->input.world();
    command_result r = send(PF_Cmd_DO_DIALOG, inst, copies.ptrs.data());
    copies.take_back(*inst);
    return r;
}

command_result sim_host::frame_setup(instance* inst)
{
    param_copies copies(*inst);
    copies.defs[0].u.ld = inst->input.world();
    return send(PF_Cmd_FRAME_SETUP, inst, copies.ptrs.data());
}

command_result sim_host::render(instance* inst, frame& output)
{
    param_copies copies(*inst);
    copies.defs[0].u.ld = inst->input.world();
    PF_EffectWorld out = output.world();
    return send(PF_Cmd_RENDER, inst, copies.ptrs.data(), &out);
}

command_result sim_host::frame_setup_at(instance* inst, const std::vector<PF_ParamDef>& values)
{
    param_copies copies(values);
    copies.defs[0].u.ld = inst->input.world();
    return send(PF_Cmd_FRAME_SETUP, inst, copies.ptrs.data());
}

command_result sim_host::render_at(instance* inst, frame& output, const std::vector<PF_ParamDef>& values)
{
    param_copies copies(values);
    copies.defs[0].u.ld = inst->input.world();
    PF_EffectWorld out = output.world();
    return send(PF_Cmd_RENDER, inst, copies.ptrs.data(), &out);
}

command_result sim_host::frame_setdown(instance* inst)
{
    param_copies copies(*inst);
    return send(PF_Cmd_FRAME_SETDOWN, inst, copies.ptrs.data());
}

command_result sim_host::render_frame(instance* inst, frame& output)
{
    std::unique_lock<std::mutex> serial(inst->render_mutex, std::defer_lock);
    if (out_flags2_ & PF_OutFlag2_MUTABLE_RENDER_SEQUENCE_DATA_SLOWER)
        serial.lock();
    command_result r = frame_setup(inst);
    if (r.err)
        return r;
    r = render(inst, output);
    command_result down = frame_setdown(inst);
    return r.err ? r : down;
}

command_result sim_host::user_changed_param(instance* inst, PF_ParamIndex index)
{
    param_copies copies(*inst);
    PF_UserChangedParamExtra extra{index};
    command_result r = send(PF_Cmd_USER_CHANGED_PARAM, inst, copies.ptrs.data(), nullptr, &extra);
    copies.take_back(*inst);
    return r;
}

command_result sim_host::update_params_ui(instance* inst)
{
    param_copies copies(*inst);
    command_result r = send(PF_Cmd_UPDATE_PARAMS_UI, inst, copies.ptrs.data());
    copies.take_back(*inst);
    return r;
}

std::vector<std::uint8_t> sim_host::save(instance* inst, command_result* result)
{
    command_result r = sequence_flatten(inst);
    if (result)
        *result = r;
    if (r.err)
        return {};
    return handle_bytes(inst->sequence_data);
}

instance* sim_host::open(const std::vector<std::uint8_t>& flat, command_result* result)
{
    instance* inst = create_instance();
    inst->sequence_data = new_handle_with(flat);
    command_result r = sequence_resetup(inst);
    if (result)
        *result = r;
    return inst;
}

command_result sim_host::revert(instance* inst, const std::vector<std::uint8_t>& flat)
{
    {
        std::lock_guard lock(mutex_);
        auto* h = reinterpret_cast<handle_rec*>(inst->sequence_data);
        // A locked block cannot change its size under the lock holder.
        if (!handles_.count(h) || (h->bytes.size() != flat.size() && h->locks > 0)) {
            command_result refused;
            refused.err = PF_Err_BAD_CALLBACK_PARAM;
            return refused;
        }
        if (h->bytes.size() != flat.size()) {
            h->bytes = flat;
        } else {
            // Only the bytes that differ are written: renders may read the
            // record's header meanwhile, as they may in a host.
            for (std::size_t i = 0; i < flat.size(); ++i)
                if (h->bytes[i] != flat[i])
                    h->bytes[i] = flat[i];
        }
    }
    return sequence_resetup(inst);
}

std::vector<instance*> sim_host::open_at_once(const std::vector<std::vector<std::uint8_t>>& records,
                                              std::vector<command_result>* results, std::size_t fresh)
{
    std::vector<instance*> opened;
    for (const std::vector<std::uint8_t>& flat : records) {
        instance* inst = create_instance();
        inst->sequence_data = new_handle_with(flat);
        opened.push_back(inst);
    }
    for (std::size_t i = 0; i < fresh; ++i)
        opened.push_back(create_instance());
    std::vector<command_result> restored(opened.size());
    std::latch start(static_cast<std::ptrdiff_t>(opened.size()));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < opened.size(); ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            restored[i] = i < records.size() ? sequence_resetup(opened[i]) : sequence_setup(opened[i]);
        });
    for (auto& th : threads)
        th.join();
    if (results)
        *results = std::move(restored);
    return opened;
}

instance* sim_host::duplicate(instance* source, command_result* result)
{
    command_result r;
    std::vector<std::uint8_t> flat = save(source, &r);
    if (r.err) {
        if (result)
            *result = r;
        return nullptr;
    }
    instance* copy = open(flat, &r);
    copy->params = source->params;
    copy->input = source->input;
    if (result)
        *result = r;
    return copy;
}

} // namespace aexsim

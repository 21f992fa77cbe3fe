#pragma once
// A simulated After Effects / Premiere Pro host that drives an effect plug-in
// through its EntryPointFunc: handles, suites (any of which can be withheld),
// parameter lists with values and UI flags, effect streams, worlds, the 8- and
// 16-bit iterate callbacks run on several threads, and the message field.
//
// The suite functions of the API carry no context, so one sim_host is active
// per process at a time (the last one constructed). Commands may be sent from
// several threads at once; the host's own tables are locked.

#include "pf_effect.h"
#include "pf_suites.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace aexsim {

// A dlopen'ed plug-in: a bundle folder (…/Name.plugin) or a shared object.
class plugin_module {
public:
    // Null with a reason in error when the file, the library or the entry
    // point cannot be found.
    static std::unique_ptr<plugin_module> load(const std::string& path, std::string& error);
    ~plugin_module();
    plugin_module(const plugin_module&) = delete;
    plugin_module& operator=(const plugin_module&) = delete;

    PF_EntryPointFunc entry() const { return entry_; }
    // Any other exported symbol (null when absent).
    void* symbol(const char* name) const;
    const std::string& library_path() const { return path_; }

private:
    plugin_module() = default;
    void* library_ = nullptr;
    PF_EntryPointFunc entry_ = nullptr;
    std::string path_;
};

// The library path inside a bundle: Name.plugin/Contents/Linux-x86-64/Name.so.
std::string bundle_library_path(const std::string& bundle);

enum class application { after_effects, premiere_pro, other };

// A frame: 8-bit (PF_Pixel) or 16-bit (PF_Pixel16) ARGB, or float ARGB.
struct frame {
    int width = 0;
    int height = 0;
    int bits = 8;  // 8, 16 or 32 (float)
    A_long rowbytes = 0;
    std::vector<std::uint8_t> bytes;

    static frame make(int width, int height, int bits, int row_padding = 0);
    void* row(int y) { return bytes.data() + static_cast<std::size_t>(y) * rowbytes; }
    const void* row(int y) const { return bytes.data() + static_cast<std::size_t>(y) * rowbytes; }
    PF_Pixel8& px8(int x, int y) { return static_cast<PF_Pixel8*>(row(y))[x]; }
    PF_Pixel16& px16(int x, int y) { return static_cast<PF_Pixel16*>(row(y))[x]; }
    PF_PixelFloat& pxf(int x, int y) { return static_cast<PF_PixelFloat*>(row(y))[x]; }
    // A world describing this frame (not owned by the world).
    PF_EffectWorld world();
};

// One recorded stream write.
struct stream_write {
    PF_ParamIndex index;
    AEGP_StreamVal2 value;
};

struct command_result {
    PF_Err err = PF_Err_NONE;
    PF_OutData out{};
    std::string message() const { return out.return_msg; }
};

// The host's side of one effect instance.
struct instance {
    PF_Handle sequence_data = nullptr;
    std::vector<PF_ParamDef> params;     // index 0 is the input layer
    frame input;                         // the frame entering the effect
    std::vector<stream_write> stream_writes;
    std::map<PF_ParamIndex, AEGP_DynStreamFlags> dynamic_flags;
    std::vector<PF_ParamIndex> ui_updates;  // PF_UpdateParamUI calls
    std::mutex render_mutex;             // the host's serialisation per instance
    std::mutex params_mutex;             // params and sequence_data while commands run on several threads
    A_long current_time = 0;
};

class sim_host {
public:
    sim_host(PF_EntryPointFunc entry, application app);
    ~sim_host();
    sim_host(const sim_host&) = delete;
    sim_host& operator=(const sim_host&) = delete;

    application app() const { return app_; }
    A_long appl_id() const;
    void set_appl_id(A_long id) { appl_id_override_ = id; has_appl_id_override_ = true; }

    // ---- host behaviour that tests change ----
    void withhold_suite(const std::string& name, A_long version);
    void withhold_all_suites(bool on) { withhold_all_ = on; }
    void restore_suites();
    void set_suite_access(bool present) { suite_access_ = present; }
    void fail_handle_allocations(bool on) { fail_new_handle_ = on; }
    void fail_handle_resizes(bool on) { fail_resize_ = on; }
    void set_iterate_threads(int n) { iterate_threads_ = n < 1 ? 1 : n; }
    void fail_iterate_with(PF_Err err) { iterate_error_ = err; }
    void fail_world_creation(bool on) { fail_world_new_ = on; }
    void fail_effect_refs(bool on) { fail_effect_ref_ = on; }
    // Called with true right before the effect's entry point runs and with
    // false right after it returns (fault injection around the effect only).
    void set_entry_observer(std::function<void(bool entering)> observer) { entry_observer_ = std::move(observer); }
    // Called on the effect's thread for every stream value it sets, as a host
    // that reacts at once would (e.g. by calling the effect again).
    void set_stream_observer(std::function<void(instance&, const stream_write&)> observer)
    {
        stream_observer_ = std::move(observer);
    }
    void fail_add_param_at(int index, PF_Err err) { fail_add_param_index_ = index; fail_add_param_err_ = err; }
    // Colour management of the active item's view (After Effects).
    void set_active_view(bool has_item, bool has_view, bool has_transform);
    // The view transform the host applies: level ↦ sqrt(level) on 0..1.
    static float view_transform(float v);

    // ---- commands ----
    // The in-data the host would send with a command for the instance (null:
    // no instance), for code that takes a PF_InData directly.
    PF_InData make_in_data(instance* inst);
    command_result send(PF_Cmd cmd, instance* inst, PF_ParamDef** params = nullptr,
                        PF_LayerDef* output = nullptr, void* extra = nullptr);
    command_result about();
    command_result global_setup();
    command_result global_setdown();
    command_result params_setup();
    // A new instance with the published parameters at their defaults.
    instance* create_instance();
    command_result sequence_setup(instance* inst);
    command_result sequence_resetup(instance* inst);
    command_result sequence_flatten(instance* inst);
    command_result sequence_setdown(instance* inst);
    command_result do_dialog(instance* inst);
    command_result frame_setup(instance* inst);
    command_result render(instance* inst, frame& output);
    command_result frame_setdown(instance* inst);
    // Frame set-up and render of a frame at another time, with the values the
    // instance's parameters have there (index 0, the input, is filled in).
    command_result frame_setup_at(instance* inst, const std::vector<PF_ParamDef>& values);
    command_result render_at(instance* inst, frame& output, const std::vector<PF_ParamDef>& values);
    // Frame set-up, render and set-down of the instance's input into output,
    // serialised per instance when the effect asked for it.
    command_result render_frame(instance* inst, frame& output);
    // Stores a new value in parameter index (with the change flag) and
    // reports it to the effect.
    command_result user_changed_param(instance* inst, PF_ParamIndex index);
    command_result update_params_ui(instance* inst);

    // Project operations built from the commands.
    std::vector<std::uint8_t> save(instance* inst, command_result* result = nullptr);
    instance* open(const std::vector<std::uint8_t>& flat, command_result* result = nullptr);
    instance* duplicate(instance* inst, command_result* result = nullptr);
    // One instance per record, all restored at once: each restore on a thread
    // of its own, the threads let go together, as a host restores the copies
    // of sequence data it makes for its render threads. With them, `fresh`
    // new instances are set up, each on a thread of its own too (the effect
    // applied to layers meanwhile); they come after the restored ones.
    // results (when given) receives each command's result, in that order.
    std::vector<instance*> open_at_once(const std::vector<std::vector<std::uint8_t>>& records,
                                        std::vector<command_result>* results = nullptr, std::size_t fresh = 0);
    // An undo: the instance's own data goes back to an earlier record, in the
    // same handle, and is set up again. A record of the same size is written
    // over the bytes that differ (renders may read the record meanwhile); one
    // of another size replaces the bytes, refused while the block is locked.
    command_result revert(instance* inst, const std::vector<std::uint8_t>& flat);

    // ---- what the host holds ----
    const std::vector<PF_ParamDef>& published() const { return published_; }
    const std::string& choices(PF_ParamIndex index) const;
    const std::string& checkbox_label(PF_ParamIndex index) const;
    bool custom_ui_registered() const { return custom_ui_events_ >= 0; }
    A_long custom_ui_events() const { return custom_ui_events_; }
    const std::string& options_button_name() const { return options_button_; }
    PF_OutFlags out_flags() const { return out_flags_; }
    PF_OutFlags2 out_flags2() const { return out_flags2_; }
    A_u_long effect_version() const { return version_; }
    A_long declared_param_count() const { return declared_params_; }
    std::vector<std::uint8_t> handle_bytes(PF_Handle h) const;
    // How often the handle is locked now; -1 for a handle the host does not know.
    int handle_locks(PF_Handle h) const;
    PF_Handle new_handle_with(const std::vector<std::uint8_t>& bytes);
    std::size_t live_handles() const;
    std::size_t live_worlds() const;
    std::size_t live_effect_refs() const;
    std::size_t live_streams() const;
    std::size_t live_checkouts() const;
    // Suites acquired and not yet released.
    long unreleased_suites() const;
    // Distinct threads that ran pixel functions in the last iteration.
    std::size_t last_iterate_thread_count() const { return last_iterate_threads_; }
    int sprintf_overflows() const { return sprintf_overflows_; }
    // The float world the effect filled at global set-up, if any (5832×1 probe).
    std::vector<PF_PixelFloat> world_pixels_float(std::size_t creation_index) const;
    std::size_t worlds_created() const { return worlds_created_; }
    const std::vector<std::unique_ptr<instance>>& instances() const { return instances_; }

    // ---- service entry points used by the static C callbacks ----
    struct handle_rec;
    struct world_rec;
    struct effect_rec;
    struct stream_rec;
    static sim_host* active();

    SPErr acquire_suite(const char* name, A_long version, const void** suite);
    SPErr release_suite(const char* name, A_long version);
    PF_Handle handle_new(A_u_longlong size);
    void* handle_lock(PF_Handle h);
    void handle_unlock(PF_Handle h);
    void handle_dispose(PF_Handle h);
    A_u_longlong handle_size(PF_Handle h);
    PF_Err handle_resize(A_u_longlong size, PF_Handle* h);
    PF_Err add_param(PF_ProgPtrRef ref, PF_ParamIndex index, PF_ParamDefPtr def);
    PF_Err register_ui(PF_CustomUIInfo* info);
    PF_Err checkout_param(PF_ProgPtrRef ref, PF_ParamIndex index, PF_ParamDef* param);
    PF_Err checkin_param(PF_ParamDef* param);
    PF_Err new_world(A_long w, A_long h, PF_WorldFlags flags, PF_EffectWorld* world);
    PF_Err dispose_world(PF_EffectWorld* world);
    PF_Err iterate8(PF_InData* in, PF_EffectWorld* src, const PF_Rect* area, void* refcon,
                    PF_IteratePixel8Func fn, PF_EffectWorld* dst);
    PF_Err iterate16(PF_InData* in, PF_EffectWorld* src, const PF_Rect* area, void* refcon,
                     PF_IteratePixel16Func fn, PF_EffectWorld* dst);
    void sprintf_overflowed() { ++sprintf_overflows_; }
    A_Err world_new(AEGP_WorldType type, A_long w, A_long h, AEGP_WorldH* out);
    A_Err world_dispose(AEGP_WorldH w);
    world_rec* find_world(AEGP_WorldH w);
    A_Err new_effect_ref(PF_ProgPtrRef ref, AEGP_EffectRefH* out);
    A_Err dispose_effect_ref(AEGP_EffectRefH e);
    A_Err new_stream(AEGP_EffectRefH e, PF_ParamIndex index, AEGP_StreamRefH* out);
    A_Err dispose_stream(AEGP_StreamRefH s);
    A_Err set_stream_value(AEGP_StreamRefH s, AEGP_StreamValue2* v);
    A_Err set_dynamic_flag(AEGP_StreamRefH s, AEGP_DynStreamFlags flag, A_Boolean set);
    PF_Err update_param_ui(PF_ProgPtrRef ref, PF_ParamIndex index, const PF_ParamDef* def);
    PF_Err set_options_button_name(const char* name);
    A_Err active_item(AEGP_ItemH* item);
    A_Err mru_view(AEGP_ItemH item, AEGP_ItemViewP* view);
    A_Err view_has_transform(AEGP_ItemViewP view, A_Boolean* has);
    A_Err transform_to_view(AEGP_ItemViewP view, AEGP_WorldH src, AEGP_WorldH dst);
    A_Err upstream_options(AEGP_EffectRefH e, AEGP_LayerRenderOptionsH* out);
    A_Err dispose_options(AEGP_LayerRenderOptionsH o);
    A_Err render_checkout(AEGP_LayerRenderOptionsH o, AEGP_FrameReceiptH* out);
    A_Err receipt_world(AEGP_FrameReceiptH r, AEGP_WorldH* out);
    A_Err checkin_frame(AEGP_FrameReceiptH r);

private:
    void prepare(PF_InData& in, instance* inst);
    instance* instance_of(PF_ProgPtrRef ref);
    template <class Pixel, class Fn>
    PF_Err iterate_rows(PF_EffectWorld* src, const PF_Rect* area, void* refcon, Fn fn, PF_EffectWorld* dst);

    PF_EntryPointFunc entry_;
    std::function<void(bool)> entry_observer_;
    std::function<void(instance&, const stream_write&)> stream_observer_;
    application app_;
    A_long appl_id_override_ = 0;
    bool has_appl_id_override_ = false;

    mutable std::mutex mutex_;  // guards every table below
    std::set<std::pair<std::string, A_long>> withheld_;
    bool withhold_all_ = false;
    bool suite_access_ = true;
    std::array<long, 16> acquired_{};  // per suite the host offers
    std::set<handle_rec*> handles_;
    std::atomic<bool> fail_new_handle_{false};
    std::atomic<bool> fail_resize_{false};
    std::atomic<int> iterate_threads_{4};
    std::atomic<PF_Err> iterate_error_{PF_Err_NONE};
    std::atomic<bool> fail_world_new_{false};
    std::atomic<bool> fail_effect_ref_{false};
    int fail_add_param_index_ = -1;
    PF_Err fail_add_param_err_ = PF_Err_NONE;
    bool has_item_ = true, has_view_ = true, has_transform_ = true;

    std::set<world_rec*> worlds_;
    std::vector<world_rec*> world_history_;  // kept for inspection (owned separately)
    std::vector<std::unique_ptr<world_rec>> world_store_;
    std::size_t worlds_created_ = 0;
    std::set<effect_rec*> effect_refs_;
    std::set<stream_rec*> streams_;
    std::set<void*> pf_worlds_;
    std::set<void*> options_;
    std::set<void*> receipts_;
    std::atomic<long> checkouts_{0};

    std::vector<PF_ParamDef> published_;
    std::deque<std::string> strings_;                 // text the published records point to
    std::map<PF_ParamIndex, std::string> choices_, labels_;
    A_long custom_ui_events_ = -1;
    std::string options_button_;
    PF_OutFlags out_flags_ = 0;
    PF_OutFlags2 out_flags2_ = 0;
    A_u_long version_ = 0;
    A_long declared_params_ = 0;
    std::atomic<std::size_t> last_iterate_threads_{0};
    std::atomic<int> sprintf_overflows_{0};

    instance global_;  // effect reference of the commands without an instance
    std::vector<std::unique_ptr<instance>> instances_;
    PF_UtilCallbacks utils_{};
};

} // namespace aexsim

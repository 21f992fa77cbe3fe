#pragma once
// The host object every component of this plug-in receives: answers the
// component's questions about After Effects / Premiere Pro and keeps, for the
// adapter, each parameter's enabled flag and the parameters changed inside the
// plug-in that still have to reach the host. scoped_globals is the context of
// one modal-editor command: its suites, the frames it previews and the view
// used for colour management.

#include "shared/chost_v1.h"
#include "suite_handler.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qv1 {

class scoped_globals;

class aex_host_interface : public chost_v1 {
public:
    // -1 until global set-up; 1 After Effects, 2 Premiere Pro.
    static std::int32_t host_type;
    static version_info host_version;
    static std::string host_name;

    explicit aex_host_interface(std::weak_ptr<icomponent_v1> component);
    ~aex_host_interface() override = default;

    std::int32_t get_type() const override;
    std::string get_vendor() const override;
    std::string get_name() const override;
    version_info get_version() const override;
    language_id get_language() const override;
    bool get_host_window(void** window) override;
    bool has_working_color_profile() const override;
    bool convert_to_working_color_profile(param_argb& color) override;
    bool convert_to_monitor_color_profile(image& picture) override;
    void notify(event e) override;

    // Smallest index changed inside the plug-in and not yet written; -1 when none.
    virtual std::int32_t pop_dirty_param();
    virtual void set_globals(scoped_globals* globals);

    // The enabled flag of parameter index as last reported; false when unknown.
    bool is_enabled(int index) const;

    // The editor session of this instance is open. It owns the component's
    // parameters, editor, undo ring and analysis meanwhile: host renders draw
    // with the component's current table and tell the component nothing.
    // Changed on the main thread under gRenderMutex.
    void set_session_open(bool open) { session_open.store(open); }
    bool in_session() const { return session_open.load(); }

    // A restore starts without the legacy flag: only the state it sets may raise it.
    void begin_restore() { legacy_parameters = false; }

private:
    std::vector<bool> enabled;
    std::set<std::int32_t> dirty_params;
    std::mutex dirty_lock;
    scoped_globals* globals = nullptr;
    std::atomic<bool> session_open{false};
};

class scoped_globals {
public:
    scoped_globals(PF_InData* in_data, aex_host_interface* host);
    ~scoped_globals();
    scoped_globals(const scoped_globals&) = delete;
    scoped_globals& operator=(const scoped_globals&) = delete;

    AEGP_SuiteHandler& getSuiteHandler() { return suites; }
    PF_LayerDef* getInputLayer() { return &input_layer; }
    PF_LayerDef* getOutputLayer() { return &output_layer; }
    bool getHasProfile() const { return has_profile; }
    AEGP_ItemViewP getMRUView() const { return view; }
    const PF_PixelFloat* getMonitorRGBPtr32() const { return monitor_rgb; }
    // The input layer's pixel format as an image format code: 2 for a deep
    // (16-bit) layer, 3 for a float world, 0 otherwise.
    std::int32_t getInputFormat() const { return input_format; }

private:
    void find_view_and_convert_probes();
    void take_frames();
    void release() noexcept;

    PF_InData* in_data;
    AEGP_SuiteHandler suites;
    aex_host_interface* host;
    bool has_effect_ref = false;
    AEGP_EffectRefH effect_ref = nullptr;
    AEGP_FrameReceiptH receipt = nullptr;
    AEGP_WorldH output_world = nullptr;
    PF_ParamDef input_param{};
    bool input_checked_out = false;
    PF_LayerDef input_layer{};
    PF_LayerDef output_layer{};
    std::int32_t input_format = 0;
    bool has_profile = false;
    AEGP_ItemViewP view = nullptr;
    const PF_PixelFloat* monitor_rgb = nullptr;
};

} // namespace qv1

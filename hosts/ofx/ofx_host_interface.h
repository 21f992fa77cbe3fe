#pragma once
// The host object the OpenFX adapter gives every component: who the host is,
// the editor's parent window, and the set of parameters changed inside the
// plug-in that still have to be written to the host's parameters.

#include "shared/chost_v1.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

namespace qv1 {

class ofx_host_interface : public chost_v1 {
public:
    explicit ofx_host_interface(const std::shared_ptr<icomponent_v1>& component);
    ~ofx_host_interface() override = default;

    std::int32_t get_type() const override;
    std::string get_vendor() const override;
    std::string get_name() const override;
    version_info get_version() const override;
    language_id get_language() const override;
    bool get_host_window(void** window) override;
    void notify(event e) override;

    // Removes and answers the smallest recorded parameter index; -1 when none.
    virtual std::int32_t pop_dirty_param();

private:
    std::int32_t type = 6;
    version_info version{0, 0, 0, 0};
    std::string name = "OFX Host";
    std::mutex dirty_mutex;
    std::set<std::int32_t> dirty_params;
};

} // namespace qv1

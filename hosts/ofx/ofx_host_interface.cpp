/*
 * Answers a component's host queries for the OFX adapter and records which parameters changed:
 * notify finds the changed parameter's index by uid and stores it under dirty_mutex before the
 * base handling, and pop_dirty_param hands the stored indices back, one per call, under the same
 * lock.
 */
#include "ofx_host_interface.h"

#include "ofx_adapter.h"
#include "platform/system.h"
#include "shared/iparameter_v1.h"

namespace qv1 {

ofx_host_interface::ofx_host_interface(const std::shared_ptr<icomponent_v1>& component) : chost_v1(component) {}

std::int32_t ofx_host_interface::get_type() const { return type; }

std::string ofx_host_interface::get_vendor() const { return "OFX"; }

std::string ofx_host_interface::get_name() const { return name; }

version_info ofx_host_interface::get_version() const { return version; }

language_id ofx_host_interface::get_language() const
{
    // The code is matched by substring with English tested first, and a code containing neither
    // falls back to English.
    const std::string code = platform::locale_language_code();
    if (code.find("en") != std::string::npos)
        return language_english;
    if (code.find("de") != std::string::npos)
        return language_german;
    return language_english;
}

bool ofx_host_interface::get_host_window(void** window)
{
    void* key_window = tonvane_ofx::host_main_window();
    if (key_window == nullptr || window == nullptr)
        return false;
    *window = key_window;
    return true;
}

void ofx_host_interface::notify(event e)
{
    // Only parameter changes are recorded, only while the component still lives, and the first
    // parameter whose uid equals e.id wins; every event still reaches the base notify.
    if (e.type == event_parameter_changed) {
        if (auto c = component.lock()) {
            std::lock_guard lock(dirty_mutex);
            const int count = c->get_parameter_count();
            for (int i = 0; i < count; ++i) {
                auto p = c->get_parameter(i);
                if (p && p->get_uid() == e.id) {
                    dirty_params.insert(i);
                    break;
                }
            }
        }
    }
    chost_v1::notify(std::move(e));
}

std::int32_t ofx_host_interface::pop_dirty_param()
{
    std::lock_guard lock(dirty_mutex);
    // -1 tells the caller that no change is waiting.
    if (dirty_params.empty())
        return -1;
    const std::int32_t index = *dirty_params.begin();
    dirty_params.erase(dirty_params.begin());
    return index;
}

} // namespace qv1

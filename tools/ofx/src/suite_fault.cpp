/*
 * Holds one process-wide fault, set and cleared under a mutex, which suite_fault_for hands to
 * calls whose function, and name if the fault has one, match it. Each match is counted, and a
 * separate atomic counts calls made with null handles.
 */
#include "ofxhost/suite_fault.h"

#include <atomic>
#include <mutex>

namespace ofxhost {

namespace {

std::mutex fault_mutex;
std::optional<suite_fault> current_fault;
int hits = 0;
// Checked first, so that hosts without a fault never take the lock.
std::atomic<bool> armed{false};
std::atomic<int> null_handles{0};

} // namespace

void set_suite_fault(suite_fault fault)
{
    std::lock_guard lock(fault_mutex);
    current_fault = std::move(fault);
    hits = 0;
    // Stored under the lock after the fault, so a reader that sees true then takes the lock to
    // read it.
    armed.store(true);
}

void clear_suite_fault()
{
    std::lock_guard lock(fault_mutex);
    current_fault.reset();
    armed.store(false);
}

int suite_fault_hits()
{
    std::lock_guard lock(fault_mutex);
    return hits;
}

int null_handle_calls()
{
    return null_handles.load();
}

void count_null_handle(const void* handle)
{
    if (handle == nullptr)
        ++null_handles;
}

std::optional<suite_fault> suite_fault_for(const char* function, const char* name)
{
    if (!armed.load())
        return std::nullopt;
    std::lock_guard lock(fault_mutex);
    if (!current_fault || current_fault->function != function)
        return std::nullopt;
    // An empty fault name matches any name, even null; otherwise the name must be given and equal.
    if (!current_fault->name.empty() && (name == nullptr || current_fault->name != name))
        return std::nullopt;
    // Counts matches since the last set; clearing keeps the count readable.
    ++hits;
    return current_fault;
}

} // namespace ofxhost

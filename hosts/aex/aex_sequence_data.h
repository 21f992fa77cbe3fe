#pragma once
// The instance's sequence data: a 16-byte header and the component's state
// blob. The flattened form is the same bytes; little-endian.
//
//   0  uint32 magic 0x61657831
//   4  int32  state_size
//   8  uint64 token (made once at sequence set-up)
//  16  state_size bytes of component state

#include "shared/icomponent_v1.h"
#include "suite_handler.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace qv1 {

struct aex_sequence_data {
    static constexpr std::uint32_t magic_value = 0x61657831u;
    static constexpr std::size_t header_size = 16;

    std::uint32_t magic;
    std::int32_t state_size;
    std::uint64_t token;

    // Host memory carries no alignment promise: fields are copied.
    static aex_sequence_data read(const void* bytes)
    {
        aex_sequence_data h;
        std::memcpy(&h.magic, bytes, 4);
        std::memcpy(&h.state_size, static_cast<const char*>(bytes) + 4, 4);
        std::memcpy(&h.token, static_cast<const char*>(bytes) + 8, 8);
        return h;
    }
    void write(void* bytes) const
    {
        std::memcpy(bytes, &magic, 4);
        std::memcpy(static_cast<char*>(bytes) + 4, &state_size, 4);
        std::memcpy(static_cast<char*>(bytes) + 8, &token, 8);
    }
};

// A locked sequence-data handle; unlocked when it goes out of scope.
class locked_handle {
public:
    locked_handle(const PF_HandleSuite2* suite, PF_Handle handle);
    ~locked_handle();
    locked_handle(const locked_handle&) = delete;
    locked_handle& operator=(const locked_handle&) = delete;

    void* bytes() const { return data; }
    std::size_t size() const { return length; }
    // A header can be read: locked, and at least 16 bytes long.
    bool has_header() const { return data && length >= aex_sequence_data::header_size; }
    void unlock();

private:
    const PF_HandleSuite2* suite;
    PF_Handle handle;
    void* data = nullptr;
    std::size_t length = 0;
};

// The instance an instance command concerns: its locked sequence data and the
// component registered under its token.
struct aex_instance {
    std::unique_ptr<locked_handle> handle;
    aex_sequence_data header{};
    std::shared_ptr<icomponent_v1> component;
};

// Finds the instance of in_data's sequence data; PF_Err_INTERNAL_STRUCT_DAMAGED
// for no handle, a handle without a header, an unregistered token or an
// entry without a component.
PF_Err find_instance(AEGP_SuiteHandler& suites, PF_InData* in_data, aex_instance& found);
// The same when only the component is wanted: the handle is unlocked again.
PF_Err find_component(AEGP_SuiteHandler& suites, PF_InData* in_data, std::shared_ptr<icomponent_v1>& component);

PF_Err SequenceSetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err SequenceResetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err SequenceFlatten(PF_InData* in_data, PF_OutData* out_data);
PF_Err SequenceSetdown(PF_InData* in_data, PF_OutData* out_data);

} // namespace qv1

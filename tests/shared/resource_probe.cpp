// Built as a loadable module and copied into a fake bundle by the tests, so that
// resources are looked up beside a plug-in binary.
#include <cstdint>
#include <string>
#include <vector>

#include "shared/iutils.h"

extern "C" __attribute__((visibility("default"))) int probe_get_resource(const char* name, char* out,
                                                                         std::size_t size)
{
    std::vector<std::uint8_t> bytes{'x'};
    bool found = qv1::iutils::get_instance()->get_resource(name, bytes);
    std::size_t n = bytes.size() < size - 1 ? bytes.size() : size - 1;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(bytes[i]);
    out[n] = '\0';
    return found ? 1 : 0;
}

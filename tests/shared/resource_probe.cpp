// Built as a loadable module and copied into a fake bundle by the tests, so that
// resources are looked up beside a plug-in binary.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/ccomponent_v1.h"
#include "shared/deliverable.h"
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

// A plug-in names itself; the framework's components take that name.
namespace qv1 {
const char* deliverable_identifier()
{
    return "Tonvaneofx";
}
} // namespace qv1

extern "C" __attribute__((visibility("default"))) void probe_com_identifier(char* out, std::size_t size)
{
    std::string id = qv1::ccomponent_v1().get_com_identifier();
    id.copy(out, size - 1);
    out[std::min(id.size(), size - 1)] = '\0';
}

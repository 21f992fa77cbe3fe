// Built as a loadable module and copied into a fake bundle by the tests, so that
// the bundle lookup sees a plug-in binary, not the test executable.
#include <cstring>
#include <string>

#include "platform/system.h"

extern "C" __attribute__((visibility("default"))) void probe_bundle_path(char* out, std::size_t size)
{
    std::string path = platform::bundle_path();
    std::strncpy(out, path.c_str(), size - 1);
    out[size - 1] = '\0';
}

extern "C" __attribute__((visibility("default"))) void probe_resources_path(char* out, std::size_t size)
{
    std::string path = platform::bundle_resources_path();
    std::strncpy(out, path.c_str(), size - 1);
    out[size - 1] = '\0';
}

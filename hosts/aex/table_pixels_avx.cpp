// Built with -mavx; reached only where lut_kernel_has_avx() (baseline code) says so.
#include "table_pixel_functions.h"

namespace qv1 {

table_pixel_functions table_pixel_functions_avx()
{
    return table_pixels_here();
}

} // namespace qv1

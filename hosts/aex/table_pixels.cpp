/*
 * Holds the SSE2 table pixel functions and picks the AVX ones instead wherever the CPU has AVX.
 */
#include "table_pixel_functions.h"

#include "tonvane/lut_kernel.h"

namespace qv1 {

table_pixel_functions table_pixel_functions_sse2()
{
    return table_pixels_here();
}

table_pixel_functions pick_table_pixel_functions()
{
    return lut_kernel_has_avx() ? table_pixel_functions_avx() : table_pixel_functions_sse2();
}

} // namespace qv1

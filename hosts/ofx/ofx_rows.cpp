/*
 * Chooses the fused row function for a source and output depth pair: the AVX-built one when
 * qv1::lut_kernel_has_avx() says so, the baseline-built one otherwise.
 */
#include "ofx_fused_rows.h"

#include "tonvane/lut_kernel.h"

namespace tonvane_ofx {

fused_row_fn fused_row_sse2(int source_depth, int output_depth)
{
    return fused_row_for(source_depth, output_depth);
}

fused_row_fn pick_fused_row(int source_depth, int output_depth)
{
    return qv1::lut_kernel_has_avx() ? fused_row_avx(source_depth, output_depth)
                                     : fused_row_sse2(source_depth, output_depth);
}

} // namespace tonvane_ofx

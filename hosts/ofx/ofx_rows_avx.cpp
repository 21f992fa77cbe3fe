// Built with -mavx; reached only where lut_kernel_has_avx() (baseline code) says so.
#include "ofx_fused_rows.h"

namespace tonvane_ofx {

fused_row_fn fused_row_avx(int source_depth, int output_depth)
{
    return fused_row_for(source_depth, output_depth);
}

} // namespace tonvane_ofx

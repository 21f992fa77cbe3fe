/*
 * Builds the starting histogram records: every byte zeroed and marked invalid, and for input the
 * low and high indices at 0 and 255.
 */
#include "tonvane/histogram.h"

#include <cstring>

namespace qv1 {

histogram_input make_initial_histogram_input()
{
    histogram_input h;
    std::memset(&h, 0, sizeof h);
    h.valid = false;
    h.low_index = 0;
    h.high_index = 255;
    return h;
}

histogram_output make_initial_histogram_output()
{
    histogram_output h;
    std::memset(&h, 0, sizeof h);
    h.valid = false;
    return h;
}

} // namespace qv1

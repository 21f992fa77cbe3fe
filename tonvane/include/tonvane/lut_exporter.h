#pragma once
// The interface through which the editor reads the effect's lookup table.

#include <cstddef>
#include <string>
#include <vector>

#include "shared/iobject.h"
#include "shared/types.h"

namespace qv1 {

// A lookup table: edge_length³ entries, red slowest, blue fastest; index n of
// an axis stands for n / (edge_length - 1).
struct lut_argb_variable {
    std::size_t edge_length = 17;
    std::vector<argb_float> points = std::vector<argb_float>(17 * 17 * 17, argb_float{0.0f, 0.0f, 0.0f, 0.0f});
    std::string name;  // emptied by get_lut; nothing reads it
};

class lut_exporter : public iobject {
public:
    static constexpr uid ifc_id = make_uid("lut_exporter");

    ~lut_exporter() override = default;
    // Replaces the whole record with a copy of the table; false for null.
    virtual bool get_lut(lut_argb_variable* lut) = 0;
};

} // namespace qv1

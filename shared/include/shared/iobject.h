#pragma once
// Root of the framework's interfaces, with the name-based interface query.

#include <string>

#include "shared/types.h"

namespace qv1 {

class iobject {
public:
    virtual ~iobject() = default;
    // Answers itself through `out` when `name` hashes to the implementing
    // class's ifc_id (its own class name); otherwise null and false.
    virtual bool query_interface(const std::string& name, iobject** out) = 0;

protected:
    // The common answer of query_interface for a class whose id is `id`.
    static bool answer_query(const std::string& name, uid id, iobject* self, iobject** out)
    {
        bool match = make_uid(name) == id;
        *out = match ? self : nullptr;
        return match;
    }
};

} // namespace qv1

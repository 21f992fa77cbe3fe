#pragma once
// Told by the view about every parameter change. Never deleted through this
// interface, hence no virtual destructor.

#include <memory>

namespace qv1 {

class iparameter_v1;

class iparameter_change_listener_v1 {
public:
    virtual void parameter_changed(std::shared_ptr<iparameter_v1> parameter, bool from_host) = 0;

protected:
    ~iparameter_change_listener_v1() = default;
};

} // namespace qv1

#pragma once
// Suites run once as After Effects and once as Premiere Pro, named for it.

#include "aex_host/sim_host.h"

#include <gtest/gtest.h>

#include <string>

namespace aextest {

inline const auto both_applications =
    ::testing::Values(aexsim::application::after_effects, aexsim::application::premiere_pro);

inline std::string application_name(const ::testing::TestParamInfo<aexsim::application>& info)
{
    return info.param == aexsim::application::after_effects ? "AfterEffects" : "Premiere";
}

} // namespace aextest

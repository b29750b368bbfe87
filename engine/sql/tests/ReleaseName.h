#pragma once
// The name a test parameterised by engine release shows: one definition for every
// test program of the SQL layer, so the names do not depend on link order.

#include <string>

#include <gtest/gtest.h>

#include "engine/base/EngineRelease.h"

namespace korvel::test {

inline std::string ReleaseName(const ::testing::TestParamInfo<EngineRelease>& info) {
  return info.param == EngineRelease::R324 ? "Release324" : "Release312";
}

}  // namespace korvel::test

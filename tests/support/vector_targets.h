// Tests of the vector paths on every vector target this machine has, the
// scalar one (the plain references) included.
#pragma once

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "viewer/vector_targets.h"

// A fixture whose tests (TEST_P) run once on each target, named after it;
// the target is in use while the test runs. Instantiate the suite with
// INSTANTIATE_VECTOR_TARGETS.
template <class Base = ::testing::Test>
class OnVectorTargets : public Base, public ::testing::WithParamInterface<VectorTarget> {
  protected:
    void SetUp() override {
        Base::SetUp();
        ASSERT_TRUE(UseVectorTarget(this->GetParam()));
    }
    void TearDown() override {
        UseVectorTarget(VectorTargetsHere().back());
        Base::TearDown();
    }
};

inline std::string VectorTargetTestName(const ::testing::TestParamInfo<VectorTarget>& info) {
    return VectorTargetName(info.param);
}

#define INSTANTIATE_VECTOR_TARGETS(suite)                                                          \
    INSTANTIATE_TEST_SUITE_P(Targets, suite, ::testing::ValuesIn(VectorTargetsHere()),             \
                             VectorTargetTestName)

// Test listings name a target by its name.
inline void PrintTo(VectorTarget target, std::ostream* out) {
    *out << VectorTargetName(target);
}

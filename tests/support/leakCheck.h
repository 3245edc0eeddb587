// Fails the test when it ends holding more or fewer kernel blocks than it started with. Declare it
// first, so that it is destroyed last.
#pragma once

#include "platform/vek/allocatorControl.h"

#include <gtest/gtest.h>

namespace nQVTest {

class tLeakCheck {
public:
    tLeakCheck() noexcept : start_(nQVVEK100::nTest::allocatorCounts().liveBlocks) { }
    ~tLeakCheck() { EXPECT_EQ(nQVVEK100::nTest::allocatorCounts().liveBlocks, start_) << "kernel blocks still held"; }

private:
    u64 start_;
};

}  // namespace nQVTest

// Two callers create a child with the same key at the same moment, round after round. The key is
// looked at before the device object is made and again once the child is ready to go on the list:
// only one of the two may ever get there.
#include "platform/kernel/deviceControl.h"
#include "status/codes.h"
#include "tests/support/children.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace {

using nQVTest::tChildIdentity;
using nQVTest::tDeviceTree;
using nQVTest::tRecordingCallback;

constexpr u32 kRounds = 100;

TEST(ChildListOnThreads, OfTwoChildrenWithOneKeyExactlyOneIsCreated)
{
    const u64 devicesBefore = nKernel::nTest::liveDeviceObjects();
    {
        nQVTest::tLeakCheck leaks;
        tDeviceTree tree;
        tRecordingCallback callback;
        tChildIdentity identity;
        for (u32 round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            const u64 key = 100 + round;
            std::atomic<u32> waiting{2};
            std::array<nKernel::tDeviceObject*, 2> made{};
            std::array<i32, 2> codes{};
            auto create = [&](u32 caller) {
                --waiting;
                while (waiting.load() != 0) std::this_thread::yield();
                nQVTESK100::tStatus2 status;
                made[caller] = tree.list().createChild(
                    identity.ids(), identity.description(), key, 0, 2 * round + caller, &callback, status);
                codes[caller] = status.getCode();
            };
            std::thread first(create, 0);
            std::thread second(create, 1);
            first.join();
            second.join();

            u32 winner = made[0] != nullptr ? 0 : 1;
            ASSERT_NE(made[winner], nullptr) << "neither was created";
            EXPECT_EQ(codes[winner], 0);
            EXPECT_EQ(made[1 - winner], nullptr) << "both were created";
            EXPECT_EQ(codes[1 - winner], nQVKOR100::kStatusChildNotCreated);
        }
        tree.enumerate();
    }
    EXPECT_EQ(nKernel::nTest::liveDeviceObjects(), devicesBefore);
}

}  // namespace

// removeChild on its creator's thread against the system's power requests to the child on the PnP
// manager's: a child that is powered down still takes device controls, so only its deletion ends
// the wait, and the creator may free its callback once removeChild returns.
#include "platform/kernel/deviceControl.h"
#include "tests/support/children.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace nKernel;

TEST(ChildRemovalOnThreads, APowerDownDoesNotEndTheWaitOfRemoveChild)
{
    constexpr u32 kLooks = 200000;
    nQVTest::tLeakCheck leaks;
    nQVTest::tDeviceTree tree;
    nQVTest::tRecordingCallback callback;
    tDeviceObject* child = tree.createChild(1, 1, callback);
    tree.enumerate();
    tDeviceNode* node = tree.parent.childNode(child);
    ASSERT_NE(node, nullptr);

    tree.pnp.pause();
    std::atomic<bool> returned{false};
    std::thread creator([&] {
        tree.list().removeChild(1);
        returned = true;
    });
    // removeChild has asked for the relations; the system powers the child down before it gets to them.
    tree.pnp.waitUntilQueued(1);
    EXPECT_EQ(tree.pnp.setDevicePower(node, kPowerD3), kNtSuccess);
    // A wait that the power-down ended returns at once; give it every chance to.
    for (u32 look = 0; look < kLooks && !returned; ++look) std::this_thread::yield();
    EXPECT_FALSE(returned) << "removeChild returned while the child was still on the bus";
    tree.pnp.resume();
    creator.join();
    tree.pnp.waitIdle();
    EXPECT_EQ(tree.parent.childNode(child), nullptr) << "the child is gone once removeChild returns";
}

}  // namespace

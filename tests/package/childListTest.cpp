#include "platform/kernel/deviceControl.h"
#include "platform/kernel/poolControl.h"
#include "platform/kernel/syncControl.h"
#include "tests/support/children.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace nKernel;
using nQVTest::tChildIdentity;
using nQVTest::tDeviceTree;
using nQVTest::tRecordingCallback;

constexpr u32 kControl = 0x220000;

class ChildList : public ::testing::Test {
protected:
    // Device objects outside this test's tree: the leak check counts blocks, this counts objects.
    u64 devicesBefore = nTest::liveDeviceObjects();
    nQVTest::tLeakCheck leaks;
    tDeviceTree tree;
    tRecordingCallback callback;
};

TEST_F(ChildList, RefusesAKeyThatAPresentChildHas)
{
    tree.createChild(1, 7, callback);
    tChildIdentity identity;
    nQVTESK100::tStatus2 status;
    EXPECT_EQ(
        tree.list().createChild(identity.ids(), identity.description(), u32{7}, 0, 2, &callback, status), nullptr);
    EXPECT_EQ(status.getCode(), -50303);

    // Once the child is off the bus the key is free again.
    tree.list().removeChild(1);
    status.clear();
    EXPECT_NE(
        tree.list().createChild(identity.ids(), identity.description(), u64{7}, 0, 2, &callback, status), nullptr);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(ChildList, AChildThatCannotBeMadeLeavesNothingBehind)
{
    // The device object, then the copies of the hardware IDs and of the description.
    const i32 kExpected[] = {-50303, -50352, -50352};
    u64 devices = nTest::liveDeviceObjects();
    tChildIdentity identity;
    tDeviceObject* made = nullptr;
    u64 points = nQVTest::sweepAllocations([&](nQVTest::tFaultPoint point) {
        nQVTESK100::tStatus2 status;
        point.arm();
        made = tree.list().createChild(identity.ids(), identity.description(), u64{9}, 0, 1, &callback, status);
        if (point.n > std::size(kExpected)) return;
        EXPECT_EQ(made, nullptr) << "allocation " << point.n;
        EXPECT_EQ(status.getCode(), kExpected[point.n - 1]) << "allocation " << point.n;
        EXPECT_EQ(nTest::liveDeviceObjects(), devices) << "allocation " << point.n;
        EXPECT_EQ(nTest::poolBlocks(makeTag("chld")), 0u) << "allocation " << point.n;
    });
    EXPECT_EQ(points, std::size(kExpected));
    // Nothing half-made was added: the key is free for the child that could be made.
    ASSERT_NE(made, nullptr);
    tree.list().removeChild(1);
    tree.enumerate();
}

TEST_F(ChildList, ReportsItsBusAsZeroUntilToldOtherwise)
{
    tree.createChild(1, 1, callback);
    tree.enumerate();
    const tPnpBusInformation& bus = tree.parent.node()->children()[0]->identity().busInformation;
    EXPECT_EQ(bus.busTypeGuid, tGuid{});
    EXPECT_EQ(bus.busNumber, 0u);
}

// Relations that a driver above the wrapper put into the IRP already.
struct tCarried {
    tIoStatus query(tDeviceObject* parent)
    {
        tEvent event;
        event.initialize(false);
        tIoStatus result{};
        tIrp* irp = buildSynchronousRequest(kIrpPnp, &event, &result);
        irp->stack.minorFunction = kPnpQueryDeviceRelations;
        irp->stack.parameters.queryRelations.type = tRelationType::kBus;
        irp->ioStatus = {kNtSuccess, informationOf(block)};
        tNtStatus status = callDriverAndWait(parent, irp, event, result);
        return {status, result.information};
    }
    tDeviceRelations* block = [] {
        auto* relations = static_cast<tDeviceRelations*>(allocatePool(tPoolType::kPaged, relationsSize(1), 0));
        relations->count = 1;
        relations->objects[0] = nullptr;
        return relations;
    }();
};

TEST_F(ChildList, LeavesCarriedRelationsAloneWithoutChildren)
{
    tCarried carried;
    tIoStatus result = carried.query(tree.parent.device());
    EXPECT_EQ(result.status, kNtSuccess);
    EXPECT_EQ(result.information, informationOf(carried.block));
    freePool(carried.block);
}

TEST_F(ChildList, AddsItsPresentChildrenToCarriedRelations)
{
    tDeviceObject* first = tree.createChild(1, 1, callback);
    tDeviceObject* second = tree.createChild(2, 2, callback);
    tCarried carried;
    tIoStatus result = carried.query(tree.parent.device());
    ASSERT_EQ(result.status, kNtSuccess);
    auto* relations = informationBlock<tDeviceRelations>(result.information);
    ASSERT_EQ(relations->count, 3u);
    EXPECT_EQ(relations->objects[0], nullptr);
    EXPECT_EQ(relations->objects[1], first);
    EXPECT_EQ(relations->objects[2], second);
    dereferenceObject(first);
    dereferenceObject(second);
    freePool(relations);
}

TEST_F(ChildList, RemovesAStartedChildOnceTheSystemLetsItGo)
{
    tDeviceObject* child = tree.createChild(3, 1, callback);
    tree.enumerate();
    tDeviceNode* node = tree.parent.childNode(child);
    ASSERT_NE(node, nullptr);
    tree.list().removeChild(3);
    tree.pnp.waitIdle();
    EXPECT_TRUE(tree.parent.node()->children().empty());
    EXPECT_EQ(nTest::liveDeviceObjects(), devicesBefore + 2);  // the parent's two
    // A slot without a present child is left alone.
    tree.list().removeChild(3);
}

TEST_F(ChildList, ARemovalWaitsForARunningDeviceControl)
{
    tDeviceObject* child = tree.createChild(4, 1, callback);
    tree.enumerate();
    tDeviceNode* node = tree.parent.childNode(child);
    callback.hold();
    callback.answerBytes = 2;
    tIoStatus control{};
    std::thread request([&] { control = nQVHost::sendDeviceControl(child, kControl, nullptr, 0, nullptr, 0); });
    callback.waitUntilHeld(1);

    std::atomic<bool> removed{false};
    std::thread remover([&] {
        tree.list().removeChild(4);
        removed = true;
    });
    // The system has sent the surprise removal, which waits for the device control.
    tree.pnp.waitUntilSent(node, kIrpPnp, kPnpSurpriseRemoval);
    nTest::waitForRemoveLockWaiters(1);
    EXPECT_FALSE(removed);
    EXPECT_EQ(nTest::liveDeviceObjects(), devicesBefore + 3);

    callback.letGo();
    request.join();
    remover.join();
    EXPECT_EQ(control.status, kNtSuccess);
    EXPECT_EQ(control.information, 2u);
    tree.pnp.waitIdle();
    EXPECT_EQ(nTest::liveDeviceObjects(), devicesBefore + 2);
}

TEST_F(ChildList, AParentRemovalWaitsForARunningDeviceControl)
{
    // Not yet known to the system, so the parent removal deletes it itself.
    tDeviceObject* child = tree.createChild(4, 1, callback);
    callback.hold();
    tIoStatus control{};
    std::thread request([&] { control = nQVHost::sendDeviceControl(child, kControl, nullptr, 0, nullptr, 0); });
    callback.waitUntilHeld(1);

    std::thread remover([&] { tree.parent.remove(); });
    nTest::waitForRemoveLockWaiters(1);
    EXPECT_EQ(nTest::liveDeviceObjects(), devicesBefore + 3);
    callback.letGo();
    request.join();
    remover.join();
    EXPECT_EQ(control.status, kNtSuccess);
    EXPECT_EQ(nTest::liveDeviceObjects(), devicesBefore + 1);  // the physical device object
}

TEST_F(ChildList, DeletesAChildTheSystemNeverLearntOf)
{
    tree.createChild(5, 1, callback);
    tree.list().removeChild(5);
    tree.enumerate();
    EXPECT_EQ(nTest::liveDeviceObjects(), devicesBefore + 2);
    EXPECT_EQ(nTest::poolBlocks(makeTag("chld")), 0u);
}

TEST_F(ChildList, ARemovalThatTheParentsRemovalOvertakesTouchesNoFreedList)
{
    for (int round = 0; round < 20; ++round) {
        tDeviceTree local;
        tRecordingCallback own;
        local.createChild(1, 1, own);
        local.enumerate();
        tDeviceNode* node = local.parent.node()->children()[0];
        // The child is removed as part of its parent, while its own removal waits.
        local.pnp.sendPnp(node, kPnpQueryRemoveDevice);
        local.pnp.pause();
        std::thread remover([&] { local.list().removeChild(1); });
        // removeChild has invalidated the relations, but the system does not get to them.
        local.pnp.waitUntilQueued(1);
        local.parent.remove();
        remover.join();
        local.pnp.resume();
    }
}

TEST_F(ChildList, ASurpriseRemovedParentTakesNoNewChildren)
{
    tDeviceObject* child = tree.createChild(1, 1, callback);
    tree.enumerate();
    tree.pnp.sendPnp(tree.parent.node()->children()[0], kPnpSurpriseRemoval);
    tree.pnp.sendPnp(tree.parent.node(), kPnpSurpriseRemoval);

    // The child is unlinked now: it cannot ask its parent for capabilities.
    tDeviceCapabilities record{};
    record.size = sizeof record;
    record.version = 1;
    tEvent event;
    event.initialize(false);
    tIoStatus result{};
    tIrp* irp = buildSynchronousRequest(kIrpPnp, &event, &result);
    irp->stack.minorFunction = kPnpQueryCapabilities;
    irp->stack.parameters.capabilities.capabilities = &record;
    EXPECT_EQ(callDriverAndWait(child, irp, event, result), kNtUnsuccessful);

    tChildIdentity identity;
    nQVTESK100::tStatus2 status;
    EXPECT_EQ(
        tree.list().createChild(identity.ids(), identity.description(), u64{2}, 0, 2, &callback, status), nullptr);
    EXPECT_EQ(status.getCode(), -50300);
}

TEST_F(ChildList, ASurpriseRemovedParentLeavesAKnownChildItsLastRemove)
{
    tDeviceObject* child = tree.createChild(1, 1, callback);
    tree.enumerate();
    // Removed while present: not started, and known to the system, which will send it one more remove.
    tDeviceNode* node = tree.parent.childNode(child);
    tree.pnp.remove(node);
    EXPECT_EQ(node->state(), tDeviceNode::tState::kRemoved);
    tree.parent.surpriseRemove();
    EXPECT_EQ(nTest::liveDeviceObjects(), devicesBefore + 1);  // the physical device object
}

TEST_F(ChildList, DeletesAChildRemovedWhilePresentWhenItsBusLetsItGo)
{
    tDeviceObject* child = tree.createChild(1, 1, callback);
    tree.enumerate();
    tree.pnp.remove(tree.parent.childNode(child));
    tree.list().removeChild(1);
    tree.enumerate();
    EXPECT_TRUE(tree.parent.node()->children().empty());
    EXPECT_EQ(nTest::liveDeviceObjects(), devicesBefore + 2);
}

}  // namespace

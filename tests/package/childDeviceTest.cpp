#include "platform/kernel/deviceControl.h"
#include "platform/kernel/poolControl.h"
#include "tests/support/children.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace nKernel;
using nQVTest::tChildIdentity;
using nQVTest::tDeviceTree;
using nQVTest::tRecordingCallback;

constexpr u32 kChildTag = makeTag("chld");

// Sends an IRP to a device after `prepare` has filled it; its result.
template <class F> tIoStatus send(tDeviceObject* device, u8 major, u8 minor, F&& prepare)
{
    tEvent event;
    event.initialize(false);
    tIoStatus result{};
    tIrp* irp = buildSynchronousRequest(major, &event, &result);
    irp->stack.minorFunction = minor;
    prepare(irp);
    tNtStatus status = callDriverAndWait(device, irp, event, result);
    return {status, result.information};
}
tIoStatus send(tDeviceObject* device, u8 major, u8 minor = 0)
{
    return send(device, major, minor, [](tIrp*) {});
}

class ChildDevice : public ::testing::Test {
protected:
    nQVTest::tLeakCheck leaks;
    tDeviceTree tree;
    tRecordingCallback callback;
};

TEST_F(ChildDevice, TellsTheSystemWhoItIs)
{
    tree.list().setBusInfo({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 3);
    tree.createChild(5, 0x1A, callback, tChildIdentity({u"QV\\RelayCard", u"QV\\Card"}, u"Relay card"));
    tree.enumerate();
    ASSERT_EQ(tree.parent.node()->children().size(), 1u);
    tDeviceNode* child = tree.parent.node()->children()[0];
    const tDeviceIdentity& identity = child->identity();

    EXPECT_EQ(identity.deviceId, u"QV\\RelayCard");
    EXPECT_EQ(identity.hardwareIds, (std::vector<std::u16string>{u"QV\\RelayCard", u"QV\\Card"}));
    EXPECT_EQ(identity.compatibleIdsStatus, kNtNotSupported);
    EXPECT_EQ(identity.instanceId, u"0000001a");
    EXPECT_EQ(identity.description, u"Relay card");
    EXPECT_EQ(identity.location, u"Slot 05");
    EXPECT_EQ(identity.busInformation.busTypeGuid, (tGuid{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(identity.busInformation.legacyBusType, kPnpBus);
    EXPECT_EQ(identity.busInformation.busNumber, 3u);
    EXPECT_EQ(child->state(), tDeviceNode::tState::kStarted);
}

TEST_F(ChildDevice, BorrowsItsCapabilitiesFromTheParent)
{
    tree.createChild(7, 1, callback);
    tree.enumerate();
    tDeviceNode* child = tree.parent.node()->children()[0];
    ASSERT_EQ(child->identity().capabilitiesStatus, kNtSuccess);
    const tDeviceCapabilities& capabilities = child->identity().capabilities;
    // The parent's D1, lock and wake flags are gone; removable and surprise-removal are set.
    EXPECT_EQ(capabilities.flags, nCapability::kRemovable | nCapability::kSurpriseRemovalOk);
    EXPECT_EQ(capabilities.address, 7u);
    EXPECT_EQ(capabilities.uiNumber, 7u);
    EXPECT_EQ(capabilities.deviceState, tRootBus::capabilities().deviceState);
    EXPECT_EQ(capabilities.systemWake, 0u);
    EXPECT_EQ(capabilities.deviceWake, 0u);
    EXPECT_EQ(capabilities.d3Latency, 0u);
}

TEST_F(ChildDevice, ClearsTheCapabilitiesAChildCannotHave)
{
    // Every flag set on the way in. Out go D1, D2, lock, eject, dock, silent install, raw, the four
    // wake flags, hardware disabled and no display (0x27DAF); removable and surprise removal stay
    // set, and the unique ID follows the low byte of the child's flag.
    struct tCase {
        u32 unique;
        u32 expected;
    };
    u64 key = 1;
    for (tCase c : {tCase{0x101, 0xFFFD8250}, tCase{0x100, 0xFFFD8210}}) {
        tChildIdentity identity;
        nQVTESK100::tStatus2 status;
        tDeviceObject* child =
            tree.list().createChild(identity.ids(), identity.description(), ++key, c.unique, 4, &callback, status);
        ASSERT_NE(child, nullptr);
        tDeviceCapabilities record{};
        record.size = sizeof record;
        record.version = 1;
        record.flags = 0xFFFFFFFF;
        tIoStatus result = send(child, kIrpPnp, kPnpQueryCapabilities,
            [&](tIrp* irp) { irp->stack.parameters.capabilities.capabilities = &record; });
        EXPECT_EQ(result.status, kNtSuccess);
        EXPECT_EQ(record.flags, c.expected) << std::hex << c.unique;
        tree.list().removeChild(4);
    }
    tree.enumerate();
}

TEST_F(ChildDevice, ChecksTheLengthsOfItsHardwareIds)
{
    const std::u16string id200(200, u'a');
    struct tCase {
        std::vector<std::u16string> ids;
        i32 expected;
    };
    std::vector<tCase> cases = {
        {{id200}, 0},  // 201 units with the null
        {{id200 + u"b"}, -50005},  // 202
        {{u""}, 0},  // the null alone
        {{}, -50005},  // no hardware ID at all
        {{id200, id200, id200, id200, id200, std::u16string(17, u'c')}, 0},  // 5 * 201 + 18 + 1 = 1024
        {{id200, id200, id200, id200, id200, std::u16string(18, u'c')}, -50005},  // 1025
    };
    u64 devices = nTest::liveDeviceObjects();
    u64 key = 100;
    for (const tCase& c : cases) {
        std::vector<nQVKOR100::tPkgText> ids;
        for (const std::u16string& id : c.ids) ids.push_back({id.c_str(), static_cast<u32>(id.size() + 1)});
        tChildIdentity identity;
        nQVTESK100::tStatus2 status;
        tDeviceObject* child = tree.list().createChild(ids, identity.description(), ++key, 0, 1, &callback, status);
        EXPECT_EQ(status.getCode(), c.expected) << c.ids.size() << " ids";
        EXPECT_EQ(child == nullptr, c.expected != 0);
        if (child != nullptr) tree.list().removeChild(1);
    }
    tree.enumerate();
    EXPECT_EQ(nTest::liveDeviceObjects(), devices);
    EXPECT_EQ(nTest::poolBlocks(kChildTag), 0u);
}

TEST_F(ChildDevice, CutsItsLocationAndWidensItsInstanceId)
{
    tree.createChild(1234, 0x123456789A, callback);
    tree.createChild(9, 0xFFFFFFFF, callback);
    tree.enumerate();
    ASSERT_EQ(tree.parent.node()->children().size(), 2u);
    const tDeviceIdentity& wide = tree.parent.node()->children()[0]->identity();
    const tDeviceIdentity& narrow = tree.parent.node()->children()[1]->identity();
    EXPECT_EQ(wide.location, u"Slot 123");
    EXPECT_EQ(wide.instanceId, u"000000123456789a");
    EXPECT_EQ(narrow.location, u"Slot 09");
    EXPECT_EQ(narrow.instanceId, u"ffffffff");
}

TEST_F(ChildDevice, WaitsForAParentAnswerThatComesLater)
{
    tree.bus.answerCapabilitiesLater(true);
    tree.createChild(2, 1, callback);
    tree.enumerate();
    const tDeviceIdentity& identity = tree.parent.node()->children()[0]->identity();
    EXPECT_EQ(identity.capabilitiesStatus, kNtSuccess);
    EXPECT_EQ(identity.capabilities.deviceState, tRootBus::capabilities().deviceState);
}

TEST_F(ChildDevice, RefusesACapabilitiesRecordOfAnotherVersion)
{
    tDeviceObject* child = tree.createChild(2, 1, callback);
    tDeviceCapabilities record{};
    record.size = sizeof record;
    record.version = 2;
    record.flags = nCapability::kLockSupported;
    tDeviceCapabilities before = record;
    tIoStatus result = send(child, kIrpPnp, kPnpQueryCapabilities,
        [&](tIrp* irp) { irp->stack.parameters.capabilities.capabilities = &record; });
    EXPECT_EQ(result.status, kNtUnsuccessful);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST_F(ChildDevice, PassesDeviceControlsToItsCallback)
{
    tDeviceObject* child = tree.createChild(2, 1, callback);
    tree.enumerate();
    u8 in[4] = {1, 2, 3, 4};
    u8 out[8] = {};
    constexpr u32 kBuffered = 0x220000;
    constexpr u32 kNeither = 0x220003;

    callback.answerBytes = 6;
    tIoStatus done = nQVHost::sendDeviceControl(child, kBuffered, in, sizeof in, out, sizeof out);
    EXPECT_EQ(done.status, kNtSuccess);
    EXPECT_EQ(done.information, 6u);

    callback.answerStatus = -5;
    callback.answerBytes = 3;
    tIoStatus failed = nQVHost::sendDeviceControl(child, kNeither, in, sizeof in, out, sizeof out, true);
    EXPECT_EQ(failed.status, kNtUnsuccessful);
    EXPECT_EQ(failed.information, 3u);

    auto requests = callback.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.input, in);
        EXPECT_EQ(request.inputLength, 4u);
        EXPECT_EQ(request.output, out);
        EXPECT_EQ(request.outputLength, 8u);
    }
    EXPECT_EQ(requests[0].controlCode, kBuffered);
    EXPECT_EQ(requests[1].controlCode, kNeither);
}

TEST_F(ChildDevice, AnswersTheRequestsOfABusDriverOnly)
{
    tDeviceObject* child = tree.createChild(2, 1, callback);
    for (u8 major : {kIrpCreate, kIrpClose, kIrpCleanup}) EXPECT_EQ(send(child, major).status, kNtInvalidDeviceRequest);
    // System control keeps the status it came with.
    EXPECT_EQ(send(child, kIrpSystemControl).status, kNtNotSupported);

    struct tCase {
        u8 minor;
        tNtStatus expected;
    };
    for (tCase c : {tCase{kPnpQueryInterface, kNtNotSupported}, tCase{kPnpQueryResources, kNtNotSupported},
             tCase{kPnpQueryResourceRequirements, kNtSuccess}, tCase{kPnpDeviceUsageNotification, kNtUnsuccessful},
             tCase{0x18, kNtNotSupported}})
        EXPECT_EQ(send(child, kIrpPnp, c.minor).status, c.expected) << int(c.minor);

    // Any other major function: 0xC0000001, and the IRP is left to its sender.
    tIrp* irp = buildSynchronousRequest(kIrpRead, nullptr, nullptr);
    EXPECT_EQ(callDriver(child, irp), kNtUnsuccessful);
    EXPECT_FALSE(irp->completed);
    freeIrp(irp);
}

TEST_F(ChildDevice, NamesItselfAsTheTargetOfItsRelations)
{
    tDeviceObject* child = tree.createChild(2, 1, callback);
    auto relationsOf = [&](tRelationType type) {
        return send(child, kIrpPnp, kPnpQueryDeviceRelations,
            [type](tIrp* irp) { irp->stack.parameters.queryRelations.type = type; });
    };
    tIoStatus target = relationsOf(tRelationType::kTargetDevice);
    ASSERT_EQ(target.status, kNtSuccess);
    auto* relations = informationBlock<tDeviceRelations>(target.information);
    ASSERT_EQ(relations->count, 1u);
    EXPECT_EQ(relations->objects[0], child);
    dereferenceObject(relations->objects[0]);
    freePool(relations);

    EXPECT_EQ(relationsOf(tRelationType::kBus).status, kNtNotSupported);
}

TEST_F(ChildDevice, WorksAgainAfterPoweringDownAndUp)
{
    tDeviceObject* child = tree.createChild(2, 1, callback);
    tree.enumerate();
    tDeviceNode* node = tree.parent.childNode(child);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(tree.pnp.setDevicePower(node, kPowerD3), kNtSuccess);
    EXPECT_EQ(child->powerState(), kPowerD3);
    EXPECT_EQ(tree.pnp.setDevicePower(node, kPowerD0), kNtSuccess);
    EXPECT_EQ(child->powerState(), kPowerD0);
    EXPECT_EQ(tree.pnp.setSystemPower(node, kSystemWorking), kNtSuccess);
    EXPECT_EQ(send(child, kIrpPower, kPowerQueryPower).status, kNtSuccess);
    EXPECT_EQ(nQVHost::sendDeviceControl(child, 0x220000, nullptr, 0, nullptr, 0).status, kNtSuccess);
}

}  // namespace

// The device-tree nodes of Tessel devices: what a node says about its device and carrier, the
// devices that get no node, and nodes that leave the tree again.
#include "carrier/utility/makerIdentity.h"
#include "carrier/utility/tDeviceObjectManager.h"
#include "lib/utils/nVekTree.h"
#include "platform/vek/deviceTreeControl.h"
#include "status/tStatus.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nQVTESSEL100;
using namespace nQVKOR100;
namespace nTree = nQVVEK100::nTest;
using nQVVEK100::iDevice;

constexpr u32 kCarrierNode = 500;
constexpr u32 kCarrierId = 7;

struct tCard {
    u32 slot;
    u32 productID;
    u32 simulated = 0;
};

// Builds a record with a fixed type and GUID. Devices made here differ only in cards and name, so
// two of them in one manager share a GUID, which createDevice accepts.
tDeviceInfo device(std::vector<tCard> cards, const char* name = "matrix")
{
    tDeviceInfo info;
    for (const tCard& c : cards) {
        tCardInfo card;
        card.slot = c.slot;
        card.productID = c.productID;
        card.simulated = c.simulated;
        // The code depends on the slot, so a test can tell which card a node's value was taken
        // from: slot 3 gives 0x103.
        card.cardCode = 0x100 + c.slot;
        info.cards.map().insert(c.slot, card);
    }
    info.deviceType = 29968;
    info.guid = tGUID(std::array<u8, 16>{0xA1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xF0});
    info.name = name;
    return info;
}

// A carrier's node on PXI bus 5, slot 10, and a manager bound to it.
class tCarrierNode {
public:
    tCarrierNode()
    {
        carrier = nTree::addDevice(kCarrierNode, nQVVEK100::kNoDeviceID, nTree::tDeviceBus::kNone);
        tStatus2 status;
        // These attributes are set before initialize, so the manager finds them whenever it reads
        // them. They return in the hardware ID of a device: bus 5, slot 10 as A, and product
        // number 29810 as 7472 in hexadecimal.
        carrier->setU32Attribute(5, kCarrierId, status);
        carrier->setU32Attribute(4, 5, status);
        carrier->setU32Attribute(10, 10, status);
        carrier->setU32Attribute(2, 29810, status);
        manager.initialize(*carrier, status);
        EXPECT_EQ(status.getCode(), 0);
    }
    // Runs before the manager member is destroyed, so the nodes are already gone by then.
    ~tCarrierNode() { nTree::clearDeviceTree(); }

    std::vector<iDevice*> children() const { return nTree::childrenOf(kCarrierNode); }
    // Also fails the test when the attribute cannot be read, so a zero from a failed read does not
    // pass unnoticed.
    static u32 u32At(iDevice* node, u32 id)
    {
        tStatus2 status;
        u32 value = node->getU32Attribute(id, status);
        EXPECT_EQ(status.getCode(), 0) << "u32 attribute " << id;
        return value;
    }
    // Takes the bytes as they are. Comparing the result with a literal therefore also shows that
    // the attribute has no terminating zero byte.
    static std::string hardwareID(iDevice* node)
    {
        auto bytes = nTree::byteVectorAttribute(node, 1);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "(none)";
    }

    iDevice* carrier = nullptr;
    tDeviceObjectManager manager;
};

TEST(DeviceObjectManager, DescribesEachDeviceInANodeBelowItsCarrier)
{
    struct tCase {
        std::vector<tCard> cards;
        u32 deviceId;
        const char* hardwareID;
    };
    // The second case lists slot 5 before slot 3. The id is still the lowest slot, 3, and the
    // hardware ID still names the cards in slot order, with product 30475 written as 770B and
    // product 1 without padding.
    const tCase cases[] = {
        {{{2, 29968}, {3, 29968}}, 2, "PXIBus5PXISlotACarrierProductNumber7472Slot2ProductID7510Slot3ProductID7510"},
        {{{5, 1}, {3, 30475}}, 3, "PXIBus5PXISlotACarrierProductNumber7472Slot3ProductID770BSlot5ProductID1"},
    };
    for (const tCase& c : cases) {
        // Declared before the bench and so destroyed after it, when the tree has been cleared.
        nQVTest::tLeakCheck leaks;
        tCarrierNode bench;
        tStatus2 status;
        bench.manager.createDevice(device(c.cards), status);
        ASSERT_EQ(status.getCode(), 0);
        ASSERT_EQ(bench.children().size(), 1u);
        iDevice* node = bench.children()[0];
        EXPECT_EQ(bench.manager.findNode(c.deviceId), node);

        EXPECT_EQ(node->getFourCCAttribute(0, status), 0x7A657068u);  // 'zeph'
        EXPECT_EQ(node->getFourCCAttribute(1, status), 0x70657273u);  // 'pers'
        EXPECT_EQ(tCarrierNode::u32At(node, 4), kCarrierId);
        EXPECT_EQ(tCarrierNode::u32At(node, 1), kMakerPCIVendorID);
        EXPECT_EQ(nTree::stringAttribute(node, 7), "Quorvane");
        // This is the deviceType of the record and not a card's product: in the second case the
        // cards have products 30475 and 1.
        EXPECT_EQ(tCarrierNode::u32At(node, 2), 29968u);
        // The card code comes from the card in the lowest slot: 0x102 in the first case, 0x103 in
        // the second.
        EXPECT_EQ(tCarrierNode::u32At(node, 3), 0x100 + c.deviceId);
        // Attributes 4 and 9 both hold the carrier's id, 7, while attribute 10 holds the device's
        // own id.
        EXPECT_EQ(tCarrierNode::u32At(node, 9), kCarrierId);
        EXPECT_EQ(tCarrierNode::u32At(node, 10), c.deviceId);
        EXPECT_EQ(nTree::stringAttribute(node, 6), "matrix");
        EXPECT_EQ(tCarrierNode::hardwareID(node), c.hardwareID);
        EXPECT_FALSE(nTree::hasFourCCAttribute(node, 2)) << "a real device is not marked simulated";

        nQVULM100::tGUID guid;
        nVekTree::readGUIDAttribute(node, guid, status);
        EXPECT_EQ(guid, device(c.cards).guid.get());
        nQVVEK100::tVector<u8> block;
        node->getBlockAttribute(nVekTree::kGUIDAttribute, block, status);
        // The block has eight leading bytes, the fifth of them the GUID length 16, and then the 16
        // GUID bytes: 8 + 16 = 24. The first GUID byte, 0xA1, is therefore at index 8.
        ASSERT_EQ(block.size(), 24u);
        EXPECT_EQ(std::vector<u8>(block.begin(), block.begin() + 9), (std::vector<u8>{0, 0, 0, 0, 16, 0, 0, 0, 0xA1}));
        EXPECT_EQ(status.getCode(), 0);

        bench.manager.removeDevice(c.deviceId, status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_TRUE(bench.children().empty());
    }
}

TEST(DeviceObjectManager, MarksADeviceWhoseFirstCardIsSimulated)
{
    tCarrierNode bench;
    tStatus2 status;
    // Slot 4 is the lowest and its card is simulated, so the node is marked even though the card
    // in slot 6 is real.
    bench.manager.createDevice(device({{4, 29968, 1}, {6, 29968, 0}}), status);
    bench.manager.createDevice(device({{5, 29968, 0}, {1, 29968, 0}}, "real"), status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(bench.manager.findNode(4)->getFourCCAttribute(2, status), nQVVEK100::kSimulatedDeviceFourCC);
    EXPECT_FALSE(nTree::hasFourCCAttribute(bench.manager.findNode(1), 2));
}

TEST(DeviceObjectManager, ADeviceThatIsRefusedLeavesNoNode)
{
    nQVTest::tLeakCheck leaks;
    tCarrierNode bench;
    tStatus2 status;
    bench.manager.createDevice(device({{2, 29968}}), status);
    iDevice* first = bench.manager.findNode(2);
    // Taken once the first device has its node. Each refusal below must bring the count back to
    // this number.
    u64 nodes = nTree::liveDevices();

    tDeviceInfo noGUID = device({{3, 29968}});
    noGUID.guid = tGUID();
    struct tCase {
        const char* what;
        tDeviceInfo device;
        i32 code;
        // Arms a single fault in the device tree just before the call, or is null when the record
        // itself is the reason for the refusal.
        void (*fault)();
    };
    const tCase cases[] = {
        {"no card", device({}), kStatusCarrierRefused, nullptr},
        {"null GUID", noGUID, kStatusCarrierRefused, nullptr},
        {"no name", device({{3, 29968}}, ""), kStatusCarrierRefused, nullptr},
        {"a device id with a node", device({{2, 29969}}, "again"), kStatusSlotInUse, nullptr},
        {"no device from the tree", device({{3, 29968}}), kStatusOutOfMemory, [] { nTree::failNextAllocation(); }},
        {"a refused attach", device({{3, 29968}}), -50004, [] { nTree::failNextAttach(-50004); }},
    };
    for (const tCase& c : cases) {
        // The fault is armed directly before createDevice, so that call is the one that meets it.
        if (c.fault != nullptr) c.fault();
        tStatus2 own;
        bench.manager.createDevice(c.device, own);
        EXPECT_EQ(own.getCode(), c.code) << c.what;
        // For the refused attach this shows that the device already obtained from the tree was
        // released again. Its code, -50004, reaches the caller unchanged.
        EXPECT_EQ(nTree::liveDevices(), nodes) << c.what;
        EXPECT_EQ(bench.children(), std::vector<iDevice*>{first}) << c.what;
        EXPECT_EQ(bench.manager.findNode(3), nullptr) << c.what;
    }
    EXPECT_EQ(tCarrierNode::u32At(first, 2), 29968u) << "the first node is untouched";

    // The device that had no name can come back with one.
    bench.manager.createDevice(device({{3, 29968}}), status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_NE(bench.manager.findNode(3), nullptr);
    bench.manager.removeDevice(3, status);
    bench.manager.removeDevice(2, status);
    EXPECT_EQ(status.getCode(), 0);
}

// Before its carrier's device is known a manager has nowhere to put a node.
TEST(DeviceObjectManager, AManagerWithoutItsCarrierRefusesEveryDevice)
{
    nQVTest::tLeakCheck leaks;
    // Stands alone without the fixture, so initialize is never called and the test clears the tree
    // itself.
    tDeviceObjectManager manager;
    u64 nodes = nTree::liveDevices();
    tStatus2 status;
    manager.createDevice(device({{2, 29968}}), status);
    EXPECT_EQ(status.getCode(), kStatusCarrierRefused);
    EXPECT_EQ(nTree::liveDevices(), nodes);
    EXPECT_EQ(manager.findNode(2), nullptr);
    nTree::clearDeviceTree();
}

// A node that cannot be described or recorded is taken out of the tree and released.
TEST(DeviceObjectManager, AFailedAllocationLeavesNoNodeBehind)
{
    nQVTest::tLeakCheck leaks;
    tCarrierNode bench;
    u64 nodes = nTree::liveDevices();
    u64 points = nQVTest::sweepAllocations([&](nQVTest::tFaultPoint point) {
        // Built before arming, so the sweep counts allocations of createDevice and not those of
        // the record.
        tDeviceInfo record = device({{1, 29968}, {2, 29968}});
        tStatus2 status;
        point.arm();
        bench.manager.createDevice(record, status);
        if (status.isFatal()) {
            EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
            EXPECT_TRUE(bench.children().empty());
            EXPECT_EQ(bench.manager.findNode(1), nullptr);
        } else {
            // The bench is shared by all rounds. A node left here would make the next round fail
            // with the slot in use instead of at its own allocation.
            bench.manager.removeDevice(1, status);
        }
        // Holds on both paths: a failed create released its device, and a successful one was
        // undone by removeDevice.
        EXPECT_EQ(nTree::liveDevices(), nodes);
    });
    // More than one point means that failures were also tried after the first allocation of
    // createDevice.
    EXPECT_GT(points, 1u);
}

TEST(DeviceObjectManager, RemovesOnlyDevicesWithANodeAndIsBoundOnlyWhileItHoldsNone)
{
    nQVTest::tLeakCheck leaks;
    tCarrierNode bench;
    tStatus2 status;
    bench.manager.createDevice(device({{6, 29968}}), status);
    tStatus2 again;
    // Binding again is refused even to the same carrier, because device 6 still has its node
    // there.
    bench.manager.initialize(*bench.carrier, again);
    EXPECT_EQ(again.getCode(), kStatusCarrierRefused);

    bench.manager.removeDevice(6, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(bench.children().empty());
    bench.manager.removeDevice(6, status);
    EXPECT_EQ(status.getCode(), kStatusNoSuchDevice);
    // The earlier status holds kStatusNoSuchDevice from the second removal. With no nodes left,
    // the manager can be bound again.
    tStatus2 rebound;
    bench.manager.initialize(*bench.carrier, rebound);
    EXPECT_EQ(rebound.getCode(), 0);
}

TEST(VekTree, WritesTheGUIDBlockOfANode)
{
    nQVTest::tLeakCheck leaks;
    iDevice* node = nTree::addDevice(501, nQVVEK100::kNoDeviceID, nTree::tDeviceBus::kNone);
    tStatus2 status;
    // The array sets only three bytes and the language fills the rest with zeros, so the expected
    // block ends in 13 zero bytes.
    nVekTree::writeGUIDAttribute(node, nQVULM100::tGUID(std::array<u8, 16>{1, 2, 3}), status);
    nQVVEK100::tVector<u8> block;
    node->getBlockAttribute(nVekTree::kGUIDAttribute, block, status);
    EXPECT_EQ(std::vector<u8>(block.begin(), block.end()),
        (std::vector<u8>{0, 0, 0, 0, 16, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    tStatus2 noNode;
    nVekTree::writeGUIDAttribute(nullptr, nQVULM100::tGUID(), noNode);
    EXPECT_EQ(noNode.getCode(), kStatusDeviceUnknown);
    // Makes the next allocation fail. It is switched off again before the check, so that the test
    // framework's own allocations are not hit.
    nTree::failAllocation(1);
    tStatus2 noBlock;
    nVekTree::writeGUIDAttribute(node, nQVULM100::tGUID(), noBlock);
    nTree::failAllocation(0);
    EXPECT_EQ(noBlock.getCode(), kStatusOutOfMemory);
    // There is no fixture here to clear the tree, so the node is removed by hand before the leak
    // check ends.
    nTree::removeDevice(501);
}

}  // namespace

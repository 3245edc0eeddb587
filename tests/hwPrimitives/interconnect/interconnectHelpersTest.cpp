// The interconnect helpers, the device-tree GUID reader and the two fields over register 61.
#include "hwPrimitives/interconnect/nSARPHelpers.h"
#include "lib/utils/nVekTree.h"
#include "platform/sarp/interconnectControl.h"
#include "platform/tolm/communicator.h"
#include "platform/vek/deviceTreeControl.h"
#include "registers/iHWStorageFactory.h"
#include "registers/tTimingModeBitField.h"
#include "registers/tTriggerLineMaskField.h"
#include "status/tIntrinsicTypeReportable.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
namespace nDevices = nQVVEK100::nTest;
using nQVTest::tLeakCheck;

// Sixteen different bytes, so a GUID read from the wrong offset or in another byte order compares
// unequal.
const tGUID kGUID(std::array<u8, 16>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

// A device of its own in the tree, taken away again at the end.
struct tNode {
    // The number is the key under which the destructor removes the device, so nodes alive together
    // need different numbers: one test below holds 77, 78 and 80 at once.
    explicit tNode(u32 number = 77) : id(number), device(nDevices::addDevice(number)) { }
    ~tNode() { nDevices::removeDevice(id); }
    // Eight leading bytes and the sixteen of the GUID make 24. The resize then sets the length
    // under test: 23 cuts off the last GUID byte, 32 appends eight zero bytes.
    void guidBlock(u64 bytes)
    {
        std::vector<u8> block = {0, 0, 0, 0, 16, 0, 0, 0};
        for (u8 b : kGUID.bytes()) block.push_back(b);
        block.resize(bytes);
        tStatus2 status;
        device->setBlockAttribute(nVekTree::kGUIDAttribute, block.data(), block.size(), status);
    }
    u32 id;
    // Not deleted here; the destructor takes the device out of the tree by its id.
    nQVVEK100::iDevice* device;
};

TEST(InterconnectHelpers, TranslateTheLibrarysCodesAndNoOthers)
{
    // Declared first and so destroyed last, after the other locals of the test have let go of what
    // they hold.
    tLeakCheck leaks;
    struct tCase {
        i32 from;
        i32 to;
    };
    // Eight codes fall into three results. Their near neighbours, such as -54013 beside -54012,
    // must come back unchanged, and so must success and the positive code 240000.
    const tCase cases[] = {{-54023, -200224}, {-54020, -200224}, {-54012, -200225}, {-54011, -200224},
        {-54010, -200225}, {-54002, -200224}, {-54000, -200224}, {-50000, -200226}, {-54019, -54019}, {-54013, -54013},
        {-54003, -54003}, {-50352, -50352}, {0, 0}, {240000, 240000}};
    for (const tCase& c : cases) {
        for (const tGUID& guid : {kGUID, tGUID()}) {
            tStatus2 status;
            // For the zero case the status stays as constructed, with no component or description
            // set.
            if (c.from != 0) status.setCode(c.from, "qvsarpk", __FILE__, __LINE__);
            nSARPHelpers::translateStatus(guid, status);
            EXPECT_EQ(status.getCode(), c.to) << c.from;
            // Component and description are replaced only along with the code, so an unchanged
            // code has nothing more to check.
            if (c.to == c.from) continue;
            EXPECT_STREQ(status.getComponent(), "qvkork");
            const auto* description = status.getDescription();
            ASSERT_NE(description, nullptr);
            EXPECT_EQ(description->itemCount(), guid.isNull() ? 0u : 1u) << "no GUID item for the null GUID";
        }
    }
}

TEST(InterconnectHelpers, NameBusesAndMakeEndpointsUnderTheNodesGUID)
{
    tLeakCheck leaks;
    tNode node;
    tStatus2 status;
    // Without an endpoint: an empty name, the status untouched.
    EXPECT_TRUE(nSARPHelpers::getTriggerBusName(nullptr, status).empty());
    EXPECT_EQ(status.getCode(), 0);

    node.guidBlock(24);
    nQVSARP100::tInterconnectBusEndpoint* endpoint = nSARPHelpers::createInterconnectBusEndpoint(node.device, status);
    // Fatal on failure, because the next lines dereference the endpoint.
    ASSERT_NE(endpoint, nullptr);
    EXPECT_EQ(endpoint->guid(), kGUID);
    nQVSARP_1_4::nTest::setTriggerBus(node.id, "PXI1_TRIG");
    EXPECT_EQ(nSARPHelpers::getTriggerBusName(endpoint, status).str(), "PXI1_TRIG");
    // The endpoint goes back to the factory that made it, before the reset; the count of live
    // endpoints further down must be zero.
    nQVSARP100::tInterconnectBusEndpointFactory::destroy(endpoint);
    nQVSARP_1_4::nTest::resetInterconnect();

    // A node without its GUID: the reader's -50104 stands, and no endpoint is made.
    tNode bare(78);
    tStatus2 missing;
    EXPECT_EQ(nSARPHelpers::createInterconnectBusEndpoint(bare.device, missing), nullptr);
    EXPECT_EQ(missing.getCode(), kStatusMissing);
    EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 0u);

    // The chassis bus of a module: named by the chassis library from the module's place.
    tNode chassis(80);
    nDevices::addDevice(81, 80, nDevices::tDeviceBus::kNone);
    nQVVEK100::iDevice* module = nQVVEK100::iDeviceTree::getDeviceTree().getDevice(81, status);
    chassis.device->setU32Attribute(nQVTOLM100::kCommunicatorAttribute, 5, status);
    module->setU32Attribute(nQVTOLM100::kChassisAddressAttribute, 2, status);
    // The name joins 5, set on the chassis node, and 2, set on the module: "chassis5.2".
    EXPECT_EQ(nSARPHelpers::getInterconnectBusName(module, status).str(), "chassis5.2");
    EXPECT_EQ(status.getCode(), 0);
    // Device 81 has no tNode of its own, so it is removed by hand, before the destructor of
    // chassis removes 80.
    nDevices::removeDevice(81);
}

TEST(VekTree, ReadsTheGUIDOfAFullBlockOnly)
{
    tLeakCheck leaks;
    struct tCase {
        u64 bytes;
        i32 code;
    };
    // 24 bytes just hold the head and the GUID; one byte less counts as missing, while extra bytes
    // are ignored.
    for (tCase c : {tCase{24, 0}, tCase{32, 0}, tCase{23, kStatusMissing}, tCase{8, kStatusMissing}}) {
        tNode node;
        node.guidBlock(c.bytes);
        tGUID read;
        tStatus2 status;
        nVekTree::readGUIDAttribute(node.device, read, status);
        EXPECT_EQ(status.getCode(), c.code) << c.bytes;
        // After a failure the output still equals the null GUID it started as, so a short block
        // leaves no partial GUID behind.
        EXPECT_EQ(read, c.code == 0 ? kGUID : tGUID());
    }
    // No attribute is set on this node: an absent block gives the same code as a short one,
    // whereas a null node below gives its own.
    tNode node;
    tGUID read;
    tStatus2 none;
    nVekTree::readGUIDAttribute(node.device, read, none);
    EXPECT_EQ(none.getCode(), kStatusMissing);
    tStatus2 noNode;
    nVekTree::readGUIDAttribute(nullptr, read, noNode);
    EXPECT_EQ(noNode.getCode(), kStatusDeviceUnknown);
}

TEST(Register61Fields, WriteTheirBitsOnlyWithARegister)
{
    tLeakCheck leaks;
    tStatus2 status;
    std::unique_ptr<tHWStorageWithSimulation, nQVVEK100::tKernelDelete> storage(
        createSimulatedStorage(32, iHWStorage::kWriteOnly, iHWStorage::kNotVolatile, status));
    // All ones, so that the bits a field clears on construction can be told from those it leaves
    // alone.
    storage->set32(0, 32, 0xFFFFFFFF, status);
    // The field works on a plain pointer; the storage keeps its owner and, being declared earlier,
    // outlives both fields.
    tTriggerLineMaskField mask(storage.get(), status);
    EXPECT_EQ(storage->get32(0, 32, status), 0xFFFFFE00u) << "made with its bits clear";
    mask.setFIFOPart(0x3);
    mask.setRoutingPart(0x100);
    // The two parts are joined in one nine-bit field: 0x3 and 0x100 give 0x103.
    mask.apply(status);
    EXPECT_EQ(storage->get32(0, 9, status), 0x103u);
    tTimingModeBitField mode(storage.get(), status);
    // Bit 26 was still one from the fill above, so the zero comes from constructing the mode
    // field.
    EXPECT_EQ(storage->get32(26, 1, status), 0u);
    EXPECT_EQ(storage->get32(0, 9, status), 0x103u) << "neither field touches the other's bits";

    // With no register behind it, setting and applying all nine bits does nothing and reports no
    // error.
    tTriggerLineMaskField bare(nullptr, status);
    bare.setFIFOPart(0x1FF);
    bare.apply(status);
    EXPECT_EQ(status.getCode(), 0);
}

}  // namespace

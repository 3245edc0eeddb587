// The trigger-line routable resources: the route slots and their conflicts, the trigger words they
// configure for the FIFO primitives, the source tables of the PXIA1 module, the bit-15 agreement of
// the VOLXA2 module, and what a flush sends to the modules.
#include "tests/command/commandTesting.h"
#include "tests/hwPrimitives/fifo/fifoBenches.h"
#include "tests/pathManager/pathFixtures.h"
#include "tests/support/leakCheck.h"
#include "tests/support/registriesWarm.h"
#include "topography/tCA1And2RoutableResource.h"
#include "topography/tPXIA1RoutableResource.h"
#include "topography/tVOLXA2RoutableResource.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tCAArchitecture;

const tGUID kDriver(std::array<u8, 16>{0x0D, 1});

tOwned<tHWStorageWithSimulation> imageStorage(u32 width = 32)
{
    tStatus2 status;
    return tOwned<tHWStorageWithSimulation>(
        createSimulatedStorage(width, iHWStorage::kWriteOnly, iHWStorage::kNotVolatile, status));
}

// The position names the lowest bit of the field: bits(storage, 11, 4) covers bits 11 to 14, and
// bits(storage, 4, 5) reads bit 8 as 0x10 of its result.
u32 bits(iHWStorage& storage, u32 position, u32 width)
{
    tStatus2 status;
    return storage.get32(position, width, status);
}

// The order of the members matters. The leak check is declared first, so it is destroyed last,
// when the module, the primitive and the storages have gone. The resource is built from plain
// pointers to them, so it comes last and is destroyed before them.
class CA1And2RoutableResource : public ::testing::Test {
protected:
    tLeakCheck leaks;
    tCAScanModule module{tCAArchitecture::kCA2};
    tStatus2 status;
    tOwned<tCA1And2FIFOPrimitive> fifo{module.makePrimitive(status)};
    tOwned<tHWStorageWithSimulation> routing = imageStorage();
    tOwned<tHWStorageWithSimulation> auxiliary = imageStorage();
    tOwned<tHWStorageWithSimulation> chassis = imageStorage();
    tCA1And2RoutableResource resource{
        routing.get(), auxiliary.get(), chassis.get(), &*module.mask, fifo.get(), &kDriver};
};

TEST_F(CA1And2RoutableResource, OneOutputRouteAtATime)
{
    // Here the field in bits 11 to 14 holds the attribute plus 7, so 3 gives 10, and 0 stands for
    // no route. The mask has the line's own bit instead, 1 << 3.
    resource.setRoutingAttribute(3, 1, status);
    EXPECT_EQ(bits(*routing, 11, 4), 10u);
    EXPECT_EQ(module.mask->routingPart(), 1u << 3);
    tStatus2 conflict;
    resource.setRoutingAttribute(5, 1, conflict);
    EXPECT_EQ(conflict.getCode(), kStatusTriggerLineRouted);
    // The conflict reports the codes of the field, not the attributes: 10 for attribute 3, which
    // is in place, and 12 for attribute 5, which was asked for. Each refused request gets its own
    // status, so the shared one can still be checked for 0 at the end.
    EXPECT_EQ(reportedValues(conflict, nUsage::kRoutingInPlace), std::vector<u32>{10});
    EXPECT_EQ(reportedValues(conflict, nUsage::kRoutingAsked), std::vector<u32>{12});
    EXPECT_EQ(bits(*routing, 11, 4), 10u) << "nothing written";
    resource.setRoutingAttribute(5, 0, status);  // not the route in place: nothing
    EXPECT_EQ(bits(*routing, 11, 4), 10u);
    resource.setRoutingAttribute(3, 0, status);
    EXPECT_EQ(bits(*routing, 11, 4), 0u);
    EXPECT_EQ(module.mask->routingPart(), 0u);
    EXPECT_EQ(resource.outputRoute(), 0u);

    // A flush sends the routing part with the scan's lines to register 61.
    resource.setRoutingAttribute(0, 1, status);
    module.mask->setFIFOPart(0x6);
    resource.flush(status);
    EXPECT_EQ(module.registers.writesTo(tCAScanModule::kMaskRegister).back(), 0x7u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(CA1And2RoutableResource, ConfiguresTheTriggerWordsOfTheFIFOPrimitive)
{
    // Attributes 16 and 9 compete for one slot in the generate word, where they appear as 4 and 8.
    // Attribute 9 is therefore refused until 16 is cleared, which takes the word back to
    // 0x2D000000, and the same request then succeeds.
    resource.setRoutingAttribute(16, 1, status);
    EXPECT_EQ(fifo->getConfiguredGenerateTriggerWord(), 0x2D000004u);
    tStatus2 conflict;
    resource.setRoutingAttribute(9, 1, conflict);
    EXPECT_EQ(conflict.getCode(), kStatusTriggerLineRouted);
    resource.setRoutingAttribute(16, 0, status);
    EXPECT_EQ(fifo->getConfiguredGenerateTriggerWord(), 0x2D000000u);
    resource.setRoutingAttribute(9, 1, status);
    EXPECT_EQ(fifo->getConfiguredGenerateTriggerWord(), 0x2D000008u);
    // Only the 6 of 0x46 shows in the wait word; the 0x40 does not reach it.
    resource.setRoutingAttribute(19, 0x46, status);
    EXPECT_EQ(fifo->getConfiguredWaitForTriggerWord(), 0x2C000006u);

    resource.setRoutingAttribute(17, 1, status);
    resource.setRoutingAttribute(18, 1, status);
    EXPECT_EQ(bits(*routing, 8, 1), 1u);
    EXPECT_EQ(bits(*routing, 15, 1), 1u);
    resource.setRoutingAttribute(20, 0x1F, status);
    EXPECT_EQ(bits(*auxiliary, 0, 5), 0x1Fu);
    resource.setRoutingAttribute(21, 0x9, status);
    EXPECT_EQ(bits(*chassis, 4, 5), 0x19u) << "bit 8 set, bits 4 to 7 the value";
    EXPECT_EQ(status.getCode(), 0);

    tStatus2 unknown;
    resource.setRoutingAttribute(22, 1, unknown);
    EXPECT_EQ(unknown.getCode(), kStatusInvalidArgument);
    // The two missing registers are treated differently: attribute 20 is refused without the
    // auxiliary storage, while attribute 21 is accepted and has no effect without the chassis one.
    tCA1And2RoutableResource bare(routing.get(), nullptr, nullptr, nullptr, fifo.get(), &kDriver);
    tStatus2 noAuxiliary;
    bare.setRoutingAttribute(20, 1, noAuxiliary);
    EXPECT_EQ(noAuxiliary.getCode(), kStatusInvalidArgument);
    bare.setRoutingAttribute(21, 1, status);
    EXPECT_EQ(status.getCode(), 0) << "no chassis trigger register: nothing";

    // A list stops at its first refused pair.
    nQVVEK100::tVector<nQVGARN210::tSettingPair> pairs;
    // Attribute 30 is unknown here and stands between two valid pairs, so both halves of the rule
    // show: the pair before it stays applied, with no way back, and bit 15 reads 0, while the pair
    // after it is never reached and bit 8 keeps its 1.
    for (nQVGARN210::tSettingPair pair : {nQVGARN210::tSettingPair{18, 0}, {30, 1}, {17, 0}}) pairs.pushBack(pair);
    tStatus2 list;
    resource.setRoutingAttributes(pairs, list);
    EXPECT_EQ(list.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(bits(*routing, 15, 1), 0u);
    EXPECT_EQ(bits(*routing, 8, 1), 1u) << "the pair after the refused one is not applied";
}

TEST_F(CA1And2RoutableResource, TheCA3FormPicksAPatternOfItsTriggerRegister)
{
    tOwned<tHWStorageWithSimulation> ca3Trigger = imageStorage();
    // This form is built without auxiliary or chassis storage, so attribute 20 lands in the
    // trigger register it is given instead.
    tCA1And2RoutableResource ca3(routing.get(), &*module.mask, fifo.get(), &kDriver, ca3Trigger.get());
    ca3.setRoutingAttribute(20, 0x05, status);
    // The value is not stored as it is, unlike 0x1F in the auxiliary register. The low four bits
    // carry over, 5 from 0x05 and 3 from 0x13, but the five bits above them become 0x0D in one
    // case and 0x1A in the other.
    EXPECT_EQ(bits(*ca3Trigger, 0, 9), 0xD5u);
    ca3.setRoutingAttribute(20, 0x13, status);
    EXPECT_EQ(bits(*ca3Trigger, 0, 9), 0x1A3u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(PXIA1RoutableResource, RoutesLinesAndChoosesSourcesFromItsTable)
{
    tLeakCheck leaks;
    tOwned<tHWStorageWithSimulation> a = imageStorage(16);
    tOwned<tHWStorageWithSimulation> b = imageStorage(16);
    tPXIA1RoutableResource resource(a.get(), b.get(), &kDriver);
    tStatus2 status;
    // The two words have separate route slots, so the second request is no conflict although a
    // route is already in place in the first word.
    resource.setRoutingAttribute(2, 1, status);
    resource.setRoutingAttribute(12, 1, status);
    EXPECT_EQ(bits(*a, 11, 4), 10u);
    EXPECT_EQ(bits(*b, 11, 4), 11u);
    resource.setRoutingAttribute(8, 1, status);
    resource.setRoutingAttribute(30, 1, status);
    EXPECT_EQ(status.getCode(), 0) << "attributes without a meaning here";

    struct tCase {
        u32 attribute;
        u32 value;
        u32 source;
        u32 edge;
        i32 code;
    };
    // One value chooses both the source and the edge. For attribute 23, 6 and 14 give source 9
    // with edge 0 and 1; for attribute 24, 13 and 21 give source 15 the same way. The tables
    // differ: 21 is valid for 24 and refused for 23. A refused value leaves source 6 in either
    // word.
    const tCase cases[] = {
        {23, 4, 6, 0, 0},
        {23, 1, 0, 1, 0},
        {23, 6, 9, 0, 0},
        {23, 14, 9, 1, 0},
        {23, 21, 6, 1, kStatusInvalidArgument},  // the fallback is written, then refused
        {24, 5, 6, 1, 0},
        {24, 13, 15, 0, 0},
        {24, 21, 15, 1, 0},
        {24, 3, 6, 0, kStatusInvalidArgument},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.attribute * 100 + c.value);
        iHWStorage& storage = c.attribute == 23 ? *a : *b;
        // The two refused rows start from opposite edges, 1 and 0, so a fallback that forced the
        // bit either way would fail one of them.
        storage.set32(4, 1, c.edge, status);  // the edge bit stays for a refused value
        tStatus2 own;
        resource.setRoutingAttribute(c.attribute, c.value, own);
        EXPECT_EQ(own.getCode(), c.code);
        EXPECT_EQ(bits(storage, 0, 4), c.source);
        EXPECT_EQ(bits(storage, 4, 1), c.edge);
    }
    // The flag follows the latest value of attribute 23: 4 raises it and 5 takes it back.
    resource.setRoutingAttribute(23, 4, status);
    EXPECT_EQ(resource.skipsTriggerWaits(), 1u);
    resource.setRoutingAttribute(23, 5, status);
    EXPECT_EQ(resource.skipsTriggerWaits(), 0u);

    resource.setRoutingAttribute(20, 1, status);
    resource.setRoutingAttribute(22, 1, status);
    EXPECT_EQ(bits(*a, 15, 1), 1u);
    EXPECT_EQ(bits(*b, 15, 1), 0u);
    tStatus2 refused;
    // Bit 15 was 1 just before, so the 0 read afterwards shows that a refused value still writes
    // its fallback, as with the sources.
    resource.setRoutingAttribute(20, 2, refused);
    EXPECT_EQ(refused.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(bits(*a, 15, 1), 0u) << "the fallback";
}

TEST(VOLXA2RoutableResource, Bit15RequestsMustAgreeOnceBothAreMade)
{
    // Declared before the leak check, so what it sets up is there before the check begins and is
    // destroyed after the check ends.
    tRegistriesWarm ready;
    tLeakCheck leaks;
    tVOLXA2ScanModule module(kDriver);
    tStatus2 status;
    tOwned<tVOLXA2FIFOPrimitive> fifo(module.makePrimitive(nullptr, status));
    tVOLXA2RoutableResource resource(module.r1.get(), module.r3.get(), fifo.get(), &kDriver);
    // Attributes 2 and 7 both ask for bit 15. The first request has nothing to agree with and is
    // accepted; 7 with 0 then contradicts it. The refused 0 is not remembered, or the later
    // request with 1 would not settle the matter.
    resource.setRoutingAttribute(2, 1, status);
    tStatus2 disagree;
    resource.setRoutingAttribute(7, 0, disagree);
    EXPECT_EQ(disagree.getCode(), kStatusVOLXA2Routing);
    resource.setRoutingAttribute(7, 1, status);
    EXPECT_EQ(bits(*module.r1, 15, 1), 1u);

    resource.setRoutingAttribute(0, 1, status);
    EXPECT_EQ(fifo->getEndOfStartFlag(), 1u);
    resource.setRoutingAttribute(4, 1, status);
    EXPECT_EQ(fifo->getEndOfStartFlag(), 0u) << "source 1 takes the end of the start back";
    resource.setRoutingAttribute(6, 2, status);
    resource.setRoutingAttribute(3, 0, status);
    resource.flush(status);
    EXPECT_EQ(status.getCode(), 0);
    // The last write is the one the flush made. The shift binds tighter than the mask, so the
    // check below takes bits 5 and 6 together: 1 means bit 5 set and bit 6 clear.
    u32 written = module.registers.writesTo(nQVHost::tVOLXA2Registers::kBank4).back();
    EXPECT_EQ(written >> 5 & 3, 1u) << "bit 5 the source, bit 6 the value of attribute 3";
    EXPECT_EQ(written >> 15 & 1, 1u);
    EXPECT_EQ(module.registers.writesTo(nQVHost::tVOLXA2Registers::kBank7).back() >> 4 & 7, 1u);

    tStatus2 unknown;
    resource.setRoutingAttribute(8, 0, unknown);
    EXPECT_EQ(unknown.getCode(), kStatusInvalidArgument);
}

}  // namespace

// The CA1/CA2 FIFO primitive and its CA3 form against modelled modules: what a load puts into the
// module's FIFO, the run of the sequencer under software and hardware triggers, the routing of the
// scan's trigger lines, and the answers of a simulated module. Words are written out from the CA2
// word format: bank in bits 16 to 22, two bits per relay (1 closes a non-latching relay, 0 opens it,
// 3 leaves it).
#include "platform/sarp/interconnectControl.h"
#include "platform/vek/timeControl.h"
#include "tests/command/commandTesting.h"
#include "tests/hwPrimitives/fifo/fifoBenches.h"
#include "tests/pathManager/pathFixtures.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tCAArchitecture;
using tWords = std::vector<u32>;

constexpr u32 kClose0 = 0x0000FFFD;  // bank 0: relay 0 closed, the others left
constexpr u32 kClose1 = 0x0000FFF7;  // bank 0: relay 1 closed, the others left
constexpr u32 kOpenAll = 0x00000000;  // bank 0: every relay open
constexpr u32 kWaitLine2 = 0x2C000029;  // source 41: trigger line 2
constexpr u32 kWaitSoftware = 0x2C000021;  // source 33: released by the software trigger only
constexpr u32 kOutputLine5 = 0x2D00000C;
constexpr u32 kFinalEnd = 0x2C000000;
constexpr u32 kContinuousEnd = 0x2B000000;

using tPrimitivePtr = tOwned<tCA1And2FIFOPrimitive>;

class CAFIFOPrimitive : public ::testing::TestWithParam<tCAArchitecture> {
protected:
    CAFIFOPrimitive() : module(GetParam()) { primitive.reset(module.makePrimitive(status)); }
    bool isCA3() const { return GetParam() == tCAArchitecture::kCA3; }

    tLeakCheck leaks;
    tCAScanModule module;
    tStatus2 status;
    tPrimitivePtr primitive;
};

TEST_P(CAFIFOPrimitive, LoadsTheListWithItsEndWordAndDropsTheWordsOfNoTrigger)
{
    primitive->loadCommands(listOf({kClose0, 0x2C000004, 0x2C000003, 0x2D000000, kOutputLine5, kOpenAll}), 0, status);
    ASSERT_EQ(status.getCode(), 0);
    // The short trigger takes its delay word before it on CA1 and CA2, not on CA3.
    tWords expected = {kClose0, 0x2F000001, 0x2C000003, kOutputLine5, kOpenAll, kFinalEnd};
    if (isCA3()) expected.erase(expected.begin() + 1);
    EXPECT_EQ(module.sequencer().words(), expected);
    u32 loaded = 0, free = 0, bits = 0;
    primitive->getFIFOSpace(loaded, free, bits, status);
    EXPECT_EQ(loaded, expected.size());
    EXPECT_EQ(free, 32768 - expected.size());
    EXPECT_EQ(bits, 32u);
    // The generated line 5 is in the mask field's FIFO part, and in register 61.
    EXPECT_EQ(module.mask->fifoPart(), 1u << 5);
    EXPECT_EQ(module.registers.writesTo(tCAScanModule::kMaskRegister).back(), 1u << 5);

    // A second load empties the FIFO first; a continuous list ends with the word that starts over.
    primitive->loadCommands(listOf({kClose1}), 1, status);
    EXPECT_EQ(module.sequencer().words(), (tWords{kClose1, kContinuousEnd}));
    EXPECT_EQ(module.mask->fifoPart(), 0u);
    primitive->endScan(status);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_P(CAFIFOPrimitive, RefusesAListBeyondItsDepthAfterWritingIt)
{
    for (u32 words : {32767u, 32768u}) {
        tCommandList list;
        for (u32 i = 0; i < words; ++i) list.pushBack(kClose0);
        tStatus2 load;
        primitive->loadCommands(list, 0, load);
        u32 loaded = 0, free = 0, bits = 0;
        primitive->getFIFOSpace(loaded, free, bits, status);
        EXPECT_EQ(loaded, words + 1);
        EXPECT_EQ(free, 0u);
        if (words == 32767) {
            EXPECT_EQ(load.getCode(), 0);
            continue;
        }
        EXPECT_EQ(load.getCode(), kStatusFIFOWordLimit);
        EXPECT_EQ(reportedValues(load, nUsage::kFIFOLimit), std::vector<u32>{32768});
        EXPECT_EQ(module.sequencer().words().size(), 32768u);
        EXPECT_EQ(module.sequencer().overflows, 1u) << "the words were written";
    }
}

TEST_P(CAFIFOPrimitive, PlaceholdersTakeTheRoutedWordsOrStopTheLoad)
{
    primitive->setConfiguredWaitForTriggerWord(kWaitLine2);
    primitive->setConfiguredGenerateTriggerWord(kOutputLine5);
    primitive->loadCommands(listOf({0x2C000006, kClose0, 0x2D000006}), 0, status);
    EXPECT_EQ(module.sequencer().words(), (tWords{kWaitLine2, kClose0, kOutputLine5, kFinalEnd}));
    EXPECT_EQ(status.getCode(), 0);

    struct tCase {
        u32 placeholder;
        u32 routedWait;
        i32 code;
    };
    // A wait routed to source 0 would be the end word: it counts as no routed wait.
    for (tCase c : {tCase{0x2C000006, 0xFFFFFFFF, kStatusNoWaitTriggerWord},
             tCase{0x2D000006, 0xFFFFFFFF, kStatusNoGenerateTriggerWord},
             tCase{0x2C000006, kFinalEnd, kStatusNoWaitTriggerWord}}) {
        tPrimitivePtr unrouted(module.makePrimitive(status));
        unrouted->setConfiguredWaitForTriggerWord(c.routedWait);
        tStatus2 load;
        unrouted->loadCommands(listOf({kClose0, c.placeholder, kClose1}), 0, load);
        EXPECT_EQ(load.getCode(), c.code);
        EXPECT_EQ(module.sequencer().words(), tWords{kClose0}) << "the load stops at the placeholder";
    }
}

TEST_P(CAFIFOPrimitive, RunsTheListUnderSoftwareAndHardwareTriggers)
{
    primitive->loadCommands(listOf({kClose0, kWaitSoftware, kOpenAll, kClose1, kWaitLine2, kOpenAll}), 0, status);
    for (u32 code : {0x100u, 0x101u, 0x102u}) {
        tStatus2 early;
        if (code == 0x100) primitive->isDone(early);
        if (code == 0x101) primitive->isWaitingForTrigger(early);
        if (code == 0x102) primitive->softwareTrigger(early);
        EXPECT_EQ(early.getCode(), kStatusFIFONotReady) << "not started";
    }
    primitive->start(status);  // arming the sequencer forgets the early trigger
    EXPECT_EQ(primitive->isArmed(status), 1u);
    EXPECT_EQ(primitive->isWaitingForTrigger(status), 1u);
    EXPECT_EQ(primitive->isDone(status), 0u);
    EXPECT_TRUE(module.registers.isClosed(0));

    primitive->softwareTrigger(status);
    EXPECT_TRUE(module.registers.isClosed(1));
    EXPECT_FALSE(module.registers.isClosed(0));
    EXPECT_EQ(primitive->isDone(status), 0u);
    module.sequencer().pulseLine(2);
    EXPECT_FALSE(module.registers.isClosed(1));
    EXPECT_EQ(primitive->isDone(status), 1u);
    EXPECT_EQ(primitive->isWaitingForTrigger(status), 1u) << "the end word is a wait on nothing";
    EXPECT_EQ(status.getCode(), 0);

    primitive->stop(status);
    EXPECT_EQ(primitive->isArmed(status), 0u);
    EXPECT_FALSE(module.sequencer().isRunning());
    tStatus2 idle;
    primitive->waitUntilIdle(1000, idle);
    EXPECT_EQ(idle.getCode(), 0);
}

TEST_P(CAFIFOPrimitive, AStartedSequencerOnAnIdleModuleIsAFault)
{
    primitive->loadCommands(listOf({kClose0, kWaitSoftware}), 0, status);
    primitive->start(status);
    module.sequencer().setStartBit(false);  // the module lost its scan
    EXPECT_EQ(primitive->isArmed(status), 0u);
    EXPECT_EQ(status.getCode(), kStatusModuleFault);

    // A module that stays busy is not started within 10 ms, twice.
    tStatus2 busy;
    module.registers.faults.staysBusy = true;
    u64 before = tVirtualClock::nowUs();
    primitive->start(busy);
    EXPECT_EQ(busy.getCode(), kStatusTimeout);
    EXPECT_LT(tVirtualClock::nowUs() - before, 25000u);
}

INSTANTIATE_TEST_SUITE_P(CA, CAFIFOPrimitive, ::testing::Values(tCAArchitecture::kCA2, tCAArchitecture::kCA3),
    [](const auto& test) { return test.param == tCAArchitecture::kCA2 ? "CA2" : "CA3"; });

TEST(CAFIFOPrimitiveCasts, TheCA3FormAnswersItsOwnIdAndThoseOfItsBases)
{
    tLeakCheck leaks;
    tCAScanModule module(tCAArchitecture::kCA3);
    tStatus2 status;
    tOwned<iFIFOPrimitive> ca3(module.makePrimitive(status));
    EXPECT_NE(nQVULM100::castableCast<tCA3FIFOPrimitive>(ca3.get()), nullptr);
    EXPECT_NE(nQVULM100::castableCast<tCA1And2FIFOPrimitive>(ca3.get()), nullptr);
    EXPECT_NE(nQVULM100::castableCast<iFIFOPrimitive>(ca3.get()), nullptr);
    EXPECT_EQ(nQVULM100::castableCast<tVOLXA2FIFOPrimitive>(ca3.get()), nullptr);
}

// Opening the eight relays of bank 0 makes the word 0x00000000, which a module whose template it is
// takes as part of a delay word right after it. The FIFO writes a delay word before a wait on source
// 3 (CA2), and drops a wait on source 4 (so that on the CA3 the settle comes next): the routed wait
// can be either. Whatever the wait becomes, the scan opens the bank.
TEST(CAFIFOScan, ABankWordThatEqualsTheTemplateMovesTheBankBeforeAnyWait)
{
    struct tCase {
        tCAArchitecture architecture;
        const char* className;
        u32 trigger;
        u32 routedWait;
    } cases[] = {
        {tCAArchitecture::kCA2, "nQVKOR100::nCA2CommandSeeds::tM38Command", 3, kWaitSoftware},
        {tCAArchitecture::kCA2, "nQVKOR100::nCA2CommandSeeds::tM38Command", 1, 0x2C000003},
        {tCAArchitecture::kCA3, "nQVKOR100::nCA2CommandSeeds::tM46Command", 1, 0x2C000004},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.className + std::string(" on trigger ") + std::to_string(c.trigger));
        tLeakCheck leaks;
        tCAScanModule module(c.architecture);
        module.registers.templateWord = 0;  // the M38 holds its template 0 as a CA3 does
        tStatus2 status;
        tPrimitivePtr primitive(module.makePrimitive(status));
        primitive->setConfiguredWaitForTriggerWord(c.routedWait);
        nQVHost::tTopology device;
        declareRelays(device, 8);
        device.nonLatchingSwitch(1);
        device.timing().openSettling = 3000;
        device.timing().closeSettling = 4000;
        tSwitchStatePtr state = load(device);
        tCommandPtr command = createCommand(c.className);
        std::vector<tStep> steps;
        for (u32 relay = 0; relay < 8; ++relay) steps.push_back(closeRelay(relay));
        steps.push_back(settle());
        for (u32 relay = 0; relay < 8; ++relay) steps.push_back(openRelay(relay));
        steps.push_back(waitForTrigger(c.trigger));
        steps.push_back(settle());
        tCommandList words;
        command->getScanningCommands(actionsOf(steps), nullptr, words, *state, status);
        primitive->loadCommands(words, 0, status);
        primitive->start(status);
        primitive->softwareTrigger(status);
        nQVVEK100::nTest::advanceVirtualClock(1000000000);
        for (u32 relay = 0; relay < 8; ++relay) EXPECT_FALSE(module.registers.isClosed(relay)) << relay;
        EXPECT_EQ(primitive->isDone(status), 1u);
        primitive->stop(status);
        EXPECT_EQ(status.getCode(), 0);
    }
}

class CAFIFOPrimitiveRouting : public ::testing::Test {
protected:
    CAFIFOPrimitiveRouting()
    {
        nQVSARP_1_4::nTest::resetInterconnect();
        nQVSARP_1_4::nTest::setTriggerBus(module.device()->getDeviceID(), "chassis5.2");
        endpoint = nQVSARP100::tInterconnectBusEndpointFactory::createByDevicePointer(
            module.device(), status, tGUID(), {}, {}, {});
        primitive.reset(module.makePrimitive(status, endpoint));
    }
    ~CAFIFOPrimitiveRouting() override
    {
        primitive.reset();
        nQVSARP100::tInterconnectBusEndpointFactory::destroy(endpoint);
        nQVSARP_1_4::nTest::resetInterconnect();
    }

    tLeakCheck leaks;
    tCAScanModule module{tCAArchitecture::kCA2};
    tStatus2 status;
    nQVSARP100::tInterconnectBusEndpoint* endpoint = nullptr;
    tPrimitivePtr primitive;
};

TEST_F(CAFIFOPrimitiveRouting, RoutesTheLinesItWaitsOnAndDrivesAndGivesThemBack)
{
    using nQVSARP100::iIntent;
    // The configured words are the routing's own: their lines are routed by it, not here.
    primitive->setConfiguredGenerateTriggerWord(0x2D00000E);
    primitive->loadCommands(listOf({kWaitLine2, kClose0, kOutputLine5, 0x2D00000E, 0x2C000007}), 0, status);
    ASSERT_EQ(status.getCode(), 0);
    auto routes = nQVSARP_1_4::nTest::liveRoutes();
    ASSERT_EQ(routes.size(), 3u);
    struct tExpected {
        u32 line;
        iIntent::tKind kind;
    };
    const tExpected expected[] = {
        {0, iIntent::tKind::kReader}, {2, iIntent::tKind::kReader}, {5, iIntent::tKind::kWriter}};
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(routes[i].bus, "chassis5.2");
        EXPECT_EQ(routes[i].line, expected[i].line);
        EXPECT_EQ(routes[i].kind, expected[i].kind);
        EXPECT_TRUE(routes[i].committed);
    }
    EXPECT_EQ(module.mask->fifoPart(), 1u << 5 | 1u << 7) << "every driven line, routed here or not";

    primitive->endScan(status);
    EXPECT_TRUE(nQVSARP_1_4::nTest::liveRoutes().empty());
    EXPECT_EQ(module.mask->fifoPart(), 0u);
    EXPECT_EQ(module.registers.writesTo(tCAScanModule::kMaskRegister).back(), 0u);
    EXPECT_EQ(primitive->reservedRoutes(), 0u);

    // A line that another module drives is refused in the driver's words.
    tStatus2 other;
    nQVSARP100::tIntentWriter writer;
    nQVSARP_1_4::tRouteHandle held =
        nQVSARP_1_4::iDeviceInterconnectManager::getInstance().requestRoute("chassis5.2", 5, writer, other);
    tStatus2 refused;
    primitive->loadCommands(listOf({kOutputLine5}), 0, refused);
    EXPECT_EQ(refused.getCode(), kStatusTriggerRouteTaken);
    nQVSARP_1_4::iDeviceInterconnectManager::getInstance().returnRoute(held);
}

TEST(CAFIFOPrimitiveSimulated, AnswersWithoutTheModule)
{
    tLeakCheck leaks;
    tCAScanModule module(tCAArchitecture::kCA2, tMode::kSimulated);
    tStatus2 status;
    tPrimitivePtr primitive(module.makePrimitive(status));
    // An unrouted placeholder of a simulated device is written as it stands, and nothing is said.
    primitive->loadCommands(listOf({0x2C000006, kClose0}), 0, status);
    primitive->start(status);
    EXPECT_EQ(primitive->isWaitingForTrigger(status), 1u);
    EXPECT_EQ(primitive->isDone(status), 1u);
    primitive->loadCommands(listOf({kClose0}), 1, status);
    EXPECT_EQ(primitive->isDone(status), 0u) << "a continuous list never ends";
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(module.registers.log().empty()) << "the bus is never touched";
}

}  // namespace

// The CA2 drivers on their modelled modules, where they differ from every other driver: the reset
// at bring-up, the EEPROM type, the published module attributes, the architecture flag, switching
// simulation, and what a failed bring-up leaves.
#include "interfaces/iReadHWRelayState.h"
#include "platform/fenra/resourcePoolControl.h"
#include "platform/garn/routingControl.h"
#include "platform/sarp/interconnectControl.h"
#include "platform/tolm/chassisControl.h"
#include "platform/vek/deviceTreeControl.h"
#include "switchDriver/ca2/tCA2Driver.h"
#include "switchDriver/tBorrowed.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/registriesWarm.h"
#include "tests/switchDriver/modelledDriver.h"

#include <algorithm>

namespace {

using nQVHost::tCAArchitecture;
using nQVHost::tConfiguration;
using nQVTESK100::tStatus2;
using namespace nQVTest;

constexpr const char* kPXIDriver = "nQVKOR100::tCA2DriverPXI";
constexpr const char* kVOLXDriver = "nQVKOR100::tCA2DriverVOLX";
constexpr u32 kControlSetSimulationMode = 1017;
constexpr u32 kControlGetSimulated = 1018;
constexpr u32 kControlSetArchitectureFlag = 1029;
constexpr u32 kControlGetArchitectureFlag = 1030;
constexpr u32 kResetPulse = 0x102;  // bit 8 pulsed while bit 1 requests the reset

tConfiguration realConfiguration(u32 resetAtBringUp = 0)
{
    tConfiguration configuration;
    configuration.simulated = 0;
    configuration.setting6 = resetAtBringUp;
    configuration.setting8 = 1;
    configuration.commandClass = "nQVKOR100::nCA2CommandSeeds::tK41Command";
    configuration.primitiveCreationValue = tVOLXBench::kModuleID;
    return configuration;
}

u32 resets(const nQVHost::tCARegisters& registers)
{
    auto writes = registers.writesTo(1);
    return static_cast<u32>(std::count(writes.begin(), writes.end(), kResetPulse));
}

class CA2Driver : public ::testing::Test {
protected:
    void SetUp() override
    {
        nQVGARN210::nTest::resetRouting();
        nQVSARP_1_4::nTest::resetInterconnect();
    }
    void expectNothingHeld()
    {
        EXPECT_TRUE(nothingRegistered(kModelledDriverGUID));
        EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), 0u);
        EXPECT_EQ(nQVGARN210::nTest::liveComponents(), 0u);
        EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 0u);
        EXPECT_EQ(nQVTOLM100::nTest::interconnectRegistrations(tVOLXBench::kCommunicator), 0u);
    }

    tRegistriesWarm ready;
    tLeakCheck leaks;
};

TEST_F(CA2Driver, APXIModuleIsResetByConfigureAndByAReloadOnlyWhenTheSixthValueAsks)
{
    for (u32 resetAtBringUp : {0u, 1u}) {
        tModelledModule module(tModuleBus::kPXI, tCAArchitecture::kCA2);
        tNamedDriver driver(kPXIDriver);
        tStatus2 status;
        driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
        driver.requests->configure(realConfiguration(resetAtBringUp), multiplexer(), status);
        EXPECT_EQ(resets(module.registers), 1u);
        driver.requests->reload(realConfiguration(resetAtBringUp), multiplexer(), status);
        ASSERT_EQ(status.getCode(), 0);
        EXPECT_EQ(resets(module.registers), 1 + resetAtBringUp) << "sixth value " << resetAtBringUp;
    }
}

TEST_F(CA2Driver, AVOLXModuleIsResetOnlyWhenTheSixthValueAsks)
{
    tModelledModule module(tModuleBus::kVOLX, tCAArchitecture::kCA2);
    tNamedDriver driver(kVOLXDriver);
    tStatus2 status;
    driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
    driver.requests->configure(realConfiguration(1), multiplexer(), status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(resets(module.registers), 1u);
}

// A module that needs most of the 215000 microseconds comes up; one that never finishes fails
// configure and leaves nothing behind: the hardware is released, so the simulation flag cannot be
// asked.
TEST_F(CA2Driver, TheResetWaitsItsTimeAndAStuckModuleFailsConfigure)
{
    tModelledModule module(tModuleBus::kPXI, tCAArchitecture::kCA2);
    module.registers.accessTime = 210000;
    {
        tNamedDriver driver(kPXIDriver);
        tStatus2 status;
        driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
        u64 start = tVirtualClock::nowUs();
        driver.requests->configure(realConfiguration(), multiplexer(), status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_GE(tVirtualClock::nowUs() - start, 210000u);
    }
    module.registers.faults.staysBusy = true;
    {
        tNamedDriver driver(kPXIDriver);
        tStatus2 status;
        driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
        driver.requests->configure(realConfiguration(), multiplexer(), status);
        EXPECT_EQ(status.getCode(), -200221);
        tStatus2 query;
        driver.requests->getU32(kControlGetSimulated, query);
        EXPECT_EQ(query.getCode(), -223100);
        expectNothingHeld();
    }
    EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u);
}

// The reset may take 215000 microseconds: the poll steps down to 40 microseconds near the end and
// looks once more at the limit, so a module that finishes a few microseconds after it still comes
// up; one that needs a millisecond more does not.
TEST_F(CA2Driver, TheResetLimitIs215000MicrosecondsWithOneLookAtTheLimit)
{
    struct tRow {
        u64 busyFor;
        i32 code;
    };
    for (tRow row : {tRow{214900, 0}, tRow{215005, 0}, tRow{216000, -200221}}) {
        tModelledModule module(tModuleBus::kPXI, tCAArchitecture::kCA2);
        module.registers.accessTime = row.busyFor;
        tNamedDriver driver(kPXIDriver);
        tStatus2 status;
        driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
        driver.requests->configure(realConfiguration(), multiplexer(), status);
        EXPECT_EQ(status.getCode(), row.code) << "busy for " << row.busyFor;
    }
    expectNothingHeld();
}

// Close settling times from mutated configure streams, 134 and 3288 seconds: the words of a connect
// end in delay words for all of it, and the reset after it waits until the module is idle, within
// twice the settling time (truncated to 32 bits, which makes the second limit shorter than the
// settling time itself). On yields that pass a second each, that costs one look for each second.
TEST_F(CA2Driver, AResetWaitsOutALongSettlingTime)
{
    constexpr u64 kSlice = 1'000'000;  // microseconds
    for (u32 closeSettling : {0x0800032Cu, 0xC4000000u}) {
        tModelledModule module(tModuleBus::kPXI, tCAArchitecture::kCA2);
        tVirtualClock clock;
        tCoarseClock slices(nQVVEK100::nTest::kVirtualStepNs, kSlice * 1000);
        tNamedDriver driver(kPXIDriver);
        tStatus2 status;
        driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
        nQVHost::tTopology device = multiplexer();
        device.timing().closeSettling = closeSettling;
        driver.requests->configure(realConfiguration(), device, status);
        driver.requests->connect(u"com", u"ch1", status);
        ASSERT_EQ(status.getCode(), 0);
        u64 start = tVirtualClock::nowUs();
        u64 yields = nQVVEK100::nTest::yieldCount();
        driver.requests->resetSwitch(status);
        EXPECT_EQ(status.getCode(), 0) << closeSettling;
        u64 waited = tVirtualClock::nowUs() - start;
        EXPECT_GE(waited, closeSettling - 4000) << closeSettling;
        EXPECT_LT(waited, 2 * u64{closeSettling}) << closeSettling;
        EXPECT_LE(nQVVEK100::nTest::yieldCount() - yields, waited / kSlice) << closeSettling;
        EXPECT_FALSE(module.registers.isClosed(1)) << closeSettling;
    }
}

TEST_F(CA2Driver, TheEEPROMTypeFollowsTheIdentificationRegister)
{
    struct tRow {
        u32 identification;
        u32 type;
    };
    const tRow rows[] = {{0x02010A00, 1}, {0x02FF1400, 1}, {0x02010900, 0}, {0x03010A00, 0}, {0x02000A00, 0}};
    tModelledModule module(tModuleBus::kPXI, tCAArchitecture::kCA2);
    tNamedDriver driver(kPXIDriver);
    tStatus2 status;
    driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
    driver.requests->configure(realConfiguration(), multiplexer(), status);
    ASSERT_EQ(status.getCode(), 0);
    for (const tRow& row : rows) {
        module.registers.poke(64, row.identification);
        EXPECT_EQ(driver.as<nQVKOR100::tCA2Driver>()->getEEPROMType(status), row.type)
            << std::hex << row.identification;
    }
}

// The attribute EEPROM at address 3 holds the revision code (2 bytes at 0) and the serial number
// (4 bytes at 2), least significant byte first. A module of another id publishes nothing.
TEST_F(CA2Driver, AVOLXModulePublishesItsSerialNumberAndRevisionCodeWhenItIsTheExpectedOne)
{
    for (u32 expected : {tVOLXBench::kModuleID, 0x2222u}) {
        tModelledModule module(tModuleBus::kVOLX, tCAArchitecture::kCA2);
        std::vector<u8>& eeprom = module.chassis().eeprom(tVOLXBench::kSlot, 3);
        const u8 identity[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12};
        std::copy(std::begin(identity), std::end(identity), eeprom.begin());
        tNamedDriver driver(kVOLXDriver);
        tStatus2 status;
        driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
        tConfiguration configuration = realConfiguration();
        configuration.primitiveCreationValue = expected;
        driver.requests->configure(configuration, multiplexer(), status);
        ASSERT_EQ(status.getCode(), 0);
        tStatus2 attributes;
        u32 serial = module.device()->getU32Attribute(3, attributes);
        u32 revision = module.device()->getU32Attribute(8, attributes);
        if (expected == tVOLXBench::kModuleID) {
            EXPECT_EQ(attributes.getCode(), 0);
            EXPECT_EQ(serial, 0x12345678u);
            EXPECT_EQ(revision, 0x1234u);
        } else {
            EXPECT_EQ(attributes.getCode(), nQVVEK100::kStatusUnknownDevice) << "no attribute was set";
        }
    }
}

TEST_F(CA2Driver, TheArchitectureFlagIsBit5OfRegister52AndWaitsForTheSwitchState)
{
    tModelledModule module(tModuleBus::kPXI, tCAArchitecture::kCA2);
    tNamedDriver driver(kPXIDriver);
    tStatus2 status;
    driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
    driver.requests->configure(realConfiguration(), multiplexer(), status);
    EXPECT_EQ(driver.requests->getU32(kControlGetArchitectureFlag, status), 1u) << "set at bring-up";
    driver.requests->setU32(kControlSetArchitectureFlag, 0, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(module.registers.writesTo(52).back() & 0x20, 0u);
    EXPECT_EQ(driver.requests->getU32(kControlGetArchitectureFlag, status), 0u);

    nQVKOR100::tBorrowed<nQVKOR100::tSwitchState> held(nQVKOR100::switchStateRegistry(), kModelledDriverGUID, status);
    ASSERT_TRUE(held);
    tStatus2 refused;
    driver.requests->setU32(kControlSetArchitectureFlag, 1, refused);
    EXPECT_EQ(refused.getCode(), -200176);
}

// Simulation switched on a real module: the module is no longer written, the simulated status
// register reads idle, and switched off again the words reach the module.
TEST_F(CA2Driver, SimulationSwitchedOnARealModuleKeepsItsWordsFromTheModule)
{
    tModelledModule module(tModuleBus::kPXI, tCAArchitecture::kCA2);
    tNamedDriver driver(kPXIDriver);
    tStatus2 status;
    driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
    driver.requests->configure(realConfiguration(), multiplexer(), status);
    driver.requests->setU32(kControlSetSimulationMode, 1, status);
    EXPECT_EQ(driver.requests->getU32(kControlGetSimulated, status), 1u);
    driver.requests->connect(u"com", u"ch2", status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_FALSE(module.registers.isClosed(2));
    driver.requests->setU32(kControlSetSimulationMode, 0, status);
    driver.requests->connect(u"com", u"ch3", status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(driver.requests->getU32(kControlGetSimulated, status), 0u);
    EXPECT_TRUE(module.registers.isClosed(3));
}

// Switched to simulation, the module's images read as an idle module (bit 4 of register 2, which
// the read-back waits for) with every relay of the read-back open, whatever the module showed.
TEST_F(CA2Driver, SimulationSeedsAnIdleModuleWithEveryRelayOpen)
{
    tModelledModule module(tModuleBus::kPXI, tCAArchitecture::kCA2);
    tNamedDriver driver(kPXIDriver);
    tStatus2 status;
    driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
    driver.requests->configure(realConfiguration(), multiplexer(), status);
    driver.requests->connect(u"com", u"ch1", status);
    driver.requests->setU32(kControlSetSimulationMode, 1, status);
    ASSERT_EQ(status.getCode(), 0);
    nQVKOR100::tBorrowed<nQVKOR100::iReadHWRelayState> readBack(
        nQVKOR100::readHWRelayStateRegistry(), kModelledDriverGUID, status);
    ASSERT_TRUE(readBack);
    for (u32 bank : {0u, 3u}) EXPECT_EQ(readBack->getStateOfBank(bank, status), 0xDB6DB6u) << "bank " << bank;
    EXPECT_EQ(status.getCode(), 0);
}

// A registration that failed is not undone, and a later configure registers afresh.
TEST_F(CA2Driver, AFailedChassisRegistrationIsNotUndoneAndALaterConfigureRegisters)
{
    tModelledModule module(tModuleBus::kVOLX, tCAArchitecture::kCA2);
    {
        tNamedDriver driver(kVOLXDriver);
        tStatus2 status;
        driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
        nQVTOLM100::nTest::failNextRegistration(-50004);
        driver.requests->configure(realConfiguration(), multiplexer(), status);
        EXPECT_EQ(status.getCode(), -50004);
        expectNothingHeld();

        tStatus2 again;
        driver.requests->configure(realConfiguration(), multiplexer(), again);
        ASSERT_EQ(again.getCode(), 0);
        EXPECT_EQ(nQVTOLM100::nTest::interconnectRegistrations(tVOLXBench::kCommunicator), 1u);
        EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 1u);
    }
    expectNothingHeld();
}

// The routing library refuses the node: configure fails, and the routable resource, the node and
// the components are given back.
TEST_F(CA2Driver, ARefusedRoutingNodeFailsConfigureAndLeavesNothing)
{
    tModelledModule module(tModuleBus::kPXI, tCAArchitecture::kCA2);
    tNamedDriver driver(kPXIDriver);
    tStatus2 status;
    driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
    nQVGARN210::nTest::failNextAdd(-52010);
    driver.requests->configure(realConfiguration(), multiplexer(), status);
    EXPECT_EQ(status.getCode(), -52010);
    expectNothingHeld();
}

// A reload whose teardown could not take the node out of the pool leaves it there with the routable
// resource it points at; the next configure takes both out before it publishes anew, so that the
// pool never points at a deleted resource.
TEST_F(CA2Driver, ANodeLeftInThePoolGoesBeforeTheNextConfigurePublishes)
{
    tModelledModule module(tModuleBus::kPXI, tCAArchitecture::kCA2);
    {
        tNamedDriver driver(kPXIDriver);
        tStatus2 status;
        driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
        driver.requests->configure(realConfiguration(), multiplexer(), status);
        ASSERT_EQ(status.getCode(), 0);
        nQVGARN210::nTest::failNextRemove(-52013);
        tStatus2 reload;
        driver.requests->reload(realConfiguration(), multiplexer(), reload);
        EXPECT_EQ(reload.getCode(), -52013);
        EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), 1u);

        tStatus2 again;
        driver.requests->configure(realConfiguration(), multiplexer(), again);
        EXPECT_EQ(again.getCode(), 0);
        EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), 1u);
        EXPECT_EQ(nQVGARN210::nTest::liveComponents(), 1u);
    }
    expectNothingHeld();
}

}  // namespace

namespace {

using nQVFENRA100::nTest::resourceEntries;

tConfiguration withPorts(tConfiguration configuration, u32 ports)
{
    configuration.digitalPorts = ports;
    return configuration;
}

class CA2DigitalPorts : public CA2Driver {
protected:
    void SetUp() override
    {
        CA2Driver::SetUp();
        nQVFENRA100::nTest::resetResourcePool();
    }
};

// Port p drives relays 32 p to 32 p + 31 as its lines.
TEST_F(CA2DigitalPorts, ArePublishedUnderTheDriverByIndexAndDriveTheRelays)
{
    tModelledModule module(tModuleBus::kPXI, tCAArchitecture::kCA2);
    {
        tNamedDriver driver(kPXIDriver);
        tStatus2 status;
        driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
        driver.requests->configure(withPorts(realConfiguration(), 3), multiplexer(), status);
        ASSERT_EQ(status.getCode(), 0);
        auto entries = resourceEntries(kModelledDriverGUID);
        ASSERT_EQ(entries.size(), 3u);
        for (u32 index = 0; index < 3; ++index) {
            EXPECT_EQ(entries[index].name, nQVWEX100::kImmedDigPrimName);
            EXPECT_EQ(entries[index].number, index);
        }
        auto* port = nQVULM100::castableCast<nQVWEX110::tImmedDigResource>(entries[0].resource);
        ASSERT_NE(port, nullptr);
        port->getPrimitive()->write(0x4, 0x4, status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_TRUE(module.registers.isClosed(2));
    }
    EXPECT_TRUE(resourceEntries().empty());
    expectNothingHeld();
}

// A line written while the module is busy never reaches it, though the record has it; the next
// request drives the module to the record.
TEST_F(CA2DigitalPorts, AFailedWriteIsDrivenByTheNextRequest)
{
    tCoarseClock coarse(100'000, 1'000'000);
    tModelledModule module(tModuleBus::kPXI, tCAArchitecture::kCA2);
    tNamedDriver driver(kPXIDriver);
    tStatus2 status;
    driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
    driver.requests->configure(withPorts(realConfiguration(), 1), multiplexer(), status);
    ASSERT_EQ(status.getCode(), 0);
    auto* port =
        nQVULM100::castableCast<nQVWEX110::tImmedDigResource>(resourceEntries(kModelledDriverGUID)[0].resource);
    ASSERT_NE(port, nullptr);
    module.registers.faultsFromAccess(module.registers.accesses() + 1, {.staysBusy = true});
    tStatus2 busy;
    port->getPrimitive()->write(0x4, 0x4, busy);
    EXPECT_EQ(busy.getCode(), nQVKOR100::kStatusTimeout);
    module.registers.faultsFromAccess(0, {});
    module.registers.faults = {};
    EXPECT_FALSE(module.registers.isClosed(2));

    driver.requests->executeRelayActions({{.type = nQVHost::nActionType::kCloseRelay, .relay = u"k1"}}, status);
    EXPECT_EQ(status.getCode(), 0);
    nQVVEK100::nTest::advanceVirtualClock(1000000);
    EXPECT_TRUE(module.registers.isClosed(1));
    EXPECT_TRUE(module.registers.isClosed(2)) << "the line that the record holds";
}

// The port count comes from the stream: one beyond any module's is refused at once, with nothing
// made or published (a count of 0x7FFFFFFF once kept configure making ports for hours).
TEST_F(CA2DigitalPorts, AnImpossibleCountIsRefusedBeforeAnyPortIsMade)
{
    for (u32 ports : {nQVKOR100::tDigitalResources::kMaxPorts + 1, 0x7FFFFFFFu}) {
        tNamedDriver driver(kPXIDriver);
        tStatus2 status;
        driver.requests->initialize(kModelledDriverGUID, nQVKOR100::tDriver::kNoDevice, status);
        tConfiguration configuration = withPorts(realConfiguration(), ports);
        configuration.simulated = 1;
        driver.requests->configure(configuration, multiplexer(), status);
        EXPECT_EQ(status.getCode(), nQVKOR100::kStatusInvalidArgument) << ports;
        EXPECT_TRUE(resourceEntries(kModelledDriverGUID).empty()) << ports;
    }
    EXPECT_TRUE(resourceEntries().empty());
}

// The routing library cannot give the node back: the reload fails, and the ports still leave the
// pool, so that nothing published drives a command object that is about to go.
TEST_F(CA2DigitalPorts, LeaveThePoolAlsoWhenTheRoutingNodeCannotBeRemoved)
{
    tModelledModule module(tModuleBus::kPXI, tCAArchitecture::kCA2);
    tNamedDriver driver(kPXIDriver);
    tStatus2 status;
    driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
    driver.requests->configure(withPorts(realConfiguration(), 2), multiplexer(), status);
    ASSERT_EQ(resourceEntries(kModelledDriverGUID).size(), 2u);
    nQVGARN210::nTest::failNextRemove(-52013);
    driver.requests->reload(withPorts(realConfiguration(), 2), multiplexer(), status);
    EXPECT_EQ(status.getCode(), -52013);
    EXPECT_TRUE(resourceEntries(kModelledDriverGUID).empty());
}

// Whichever allocation fails, configure either reports it and leaves nothing, or publishes every
// port.
TEST_F(CA2DigitalPorts, AFailedAllocationIsReportedAndLeavesNothing)
{
    u64 points = sweepAllocations([&](const tFaultPoint& point) {
        tLeakCheck each;
        {
            tNamedDriver driver(kPXIDriver);
            tStatus2 status;
            driver.requests->initialize(kModelledDriverGUID, nQVKOR100::tDriver::kNoDevice, status);
            tConfiguration configuration = withPorts(realConfiguration(), 3);
            configuration.simulated = 1;
            auto stream = nQVHost::tDriverRequests::configurationStream(configuration, multiplexer());
            point.arm();
            driver.requests->send(1004, stream, std::nullopt, status);
            if (status.isFatal())
                EXPECT_TRUE(resourceEntries(kModelledDriverGUID).empty()) << "failing allocation " << point.n;
            else
                EXPECT_EQ(resourceEntries(kModelledDriverGUID).size(), 3u) << "failing allocation " << point.n;
        }
        EXPECT_TRUE(resourceEntries().empty());
        EXPECT_TRUE(nothingRegistered(kModelledDriverGUID));
    });
    EXPECT_GT(points, 100u);
}

}  // namespace

// Digital ports over a modelled CA2 module: the switch state and the immediate-mode primitive sit
// in their registries under the driver GUID, as a configured driver leaves them, and the port
// reaches them only from there.
#include "host/models/tCARegisters.h"
#include "hwPrimitives/digital/tDigitalPort.h"
#include "hwPrimitives/immediateMode/tCA1And2ImmediateModePrimitive.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "registry/registries.h"
#include "tests/command/commandTesting.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"
#include "tests/support/registriesWarm.h"

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tCARegisters;
using nQVHost::tTopology;

// Two ports of 32 lines cover these: port 0 reaches relays 0 to 31 and port 1 relays 32 to 63.
constexpr u32 kRelays = 64;
const tGUID kGUID(std::array<u8, 16>{0xD9, 1});

// Builds the parts a port needs but registers nothing itself, so that each test decides which
// registry entries exist when the port looks for them.
class DigitalPort : public ::testing::Test {
protected:
    DigitalPort() : registers(nQVHost::tCAArchitecture::kCA2, false), bench(registers, 32)
    {
        tStatus2 status;
        factory.initialize(0, bench.device(), status);
        statusRegister = makeStorage(factory, tCARegisters::kStatus, iHWStorage::kReadOnly);
        refresh = makeStorage(factory, tCARegisters::kRefresh, iHWStorage::kReadOnly);
        commandRegister = makeStorage(factory, tCARegisters::kCommand, iHWStorage::kWriteOnly);
        tTopology device;
        declareRelays(device, kRelays);
        device.nonLatchingSwitch(1);
        device.timing().openSettling = 300;
        device.timing().closeSettling = 500;
        // Held as a raw pointer because the owner changes: the fixture deletes it unless
        // registerDevice() has handed it to the registry.
        state = load(device).release();
        command = createCommand("nQVKOR100::nCA2CommandSeeds::tXX42Command");
        // Takes its timing info from the switch state, so the state has to be loaded before this
        // line.
        timing.reset(new tPassiveTimingPrimitive(state->getTimingInfoRef(status)));
        moduleStatus.reset(new tCA2ModuleStatusPXI(*statusRegister, *refresh, *timing, 1, 0));
        immediate = new tCA1And2ImmediateModePrimitive(*moduleStatus, *commandRegister);
        state->initialize(command.get(), immediate, moduleStatus.get(), kGUID, status);
        EXPECT_EQ(status.getCode(), 0);
    }
    ~DigitalPort() override
    {
        // The entries leave the registries before the module status and the registers below are
        // destroyed, since the primitive was built on those. Both removals run even in tests that
        // registered nothing.
        switchStateRegistry().remove(kGUID);
        immediateModePrimitiveRegistry().remove(kGUID);
        // The flags keep each object to one owner. Without them a registered object would be
        // deleted twice, or an unregistered one would leak.
        if (!registeredState) delete state;
        if (!registeredImmediate) delete immediate;
        moduleStatus.reset();
        statusRegister.reset();
        refresh.reset();
        commandRegister.reset();
        tStatus2 released;
        factory.release(released);
    }

    // Hands the switch state and the primitive to their registries, which own them from then on.
    void registerDevice(bool withImmediate = true)
    {
        tStatus2 status;
        switchStateRegistry().add(new tPrimitivePoolEntry<tSwitchState>(kGUID, state, status), status);
        registeredState = true;
        if (withImmediate) {
            immediateModePrimitiveRegistry().add(
                new tPrimitivePoolEntry<iImmediateModePrimitive>(kGUID, immediate, status), status);
            registeredImmediate = true;
        }
        EXPECT_EQ(status.getCode(), 0);
    }
    // Probes by borrowing the state and giving it straight back, so the check leaves no hold of
    // its own. If a port call had kept its hold, get() would fail here with kStatusEntryHeld.
    bool switchStateFree()
    {
        tStatus2 status;
        tSwitchState* borrowed = switchStateRegistry().get(kGUID, nullptr, status);
        if (borrowed != nullptr) switchStateRegistry().release(kGUID, borrowed, status);
        return borrowed != nullptr && status.getCode() == 0;
    }

    // Declared ahead of the leak check, so it is constructed before the check begins. The members
    // after the check are destroyed before it ends.
    tRegistriesWarm ready;
    tLeakCheck leaks;
    tCARegisters registers;
    tPXIBench bench;
    tPXIHWStorageFactory factory;
    tStoragePtr statusRegister, refresh, commandRegister;
    tSwitchState* state = nullptr;
    tCommandPtr command;
    std::unique_ptr<tPassiveTimingPrimitive, nQVVEK100::tKernelDelete> timing;
    std::unique_ptr<tCA2ModuleStatusPXI, nQVVEK100::tKernelDelete> moduleStatus;
    iImmediateModePrimitive* immediate = nullptr;
    bool registeredState = false;
    bool registeredImmediate = false;
};

TEST_F(DigitalPort, PortOneDrivesRelays32To63AndReadsThemBackUnderTheMask)
{
    registerDevice();
    tDigitalPort port(kGUID, 1, command.get());
    tStatus2 status;
    // Bits 0 to 3 are relays 32 to 35: the value 0x5 closes 32 and 34 and leaves 33 and 35 open.
    EXPECT_EQ(port.write(0x0000000F, 0x00000005, status), 1u);
    // The mask holds bit 31 alone, so just relay 63 moves and the relays closed by the first write
    // stay closed.
    EXPECT_EQ(port.write(0x80000000, 0x80000000, status), 1u);
    EXPECT_EQ(status.getCode(), 0);
    for (u32 relay = 0; relay < kRelays; ++relay)
        EXPECT_EQ(registers.isClosed(relay), relay == 32 || relay == 34 || relay == 63) << "relay " << relay;

    u32 value = 0;
    EXPECT_EQ(port.read(0xFFFFFFFF, value, status), 1u);
    EXPECT_EQ(value, 0x80000005u);
    value = 0xF0000000;
    // Bit 2 is relay 34, which is closed, so 0x4 joins the 0xF0000000 already in value. Bits 0 and
    // 31 also read as closed lines, but the mask keeps them out.
    port.read(0x4, value, status);  // only the bits under the mask change
    EXPECT_EQ(value, 0xF0000004u);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(switchStateFree());
}

TEST_F(DigitalPort, WithoutItsSwitchStateThePortLeavesTheRegistrysCodeAndTheValue)
{
    tDigitalPort port(kGUID, 0, command.get());
    tStatus2 missing;
    u32 value = 0x1234;
    // The return value is 1 although the lookup fails: the outcome has to be taken from the
    // status, not from the count.
    EXPECT_EQ(port.read(0xFF, value, missing), 1u);
    EXPECT_EQ(missing.getCode(), kStatusNoEntry);
    EXPECT_EQ(value, 0x1234u);
    tStatus2 missingForWrite;
    EXPECT_EQ(port.write(0xFF, 0xFF, missingForWrite), 1u);
    EXPECT_EQ(missingForWrite.getCode(), kStatusNoEntry);

    registerDevice();
    tStatus2 holding;
    // Keeps the state borrowed during the write, so the port meets an entry that exists but is in
    // use. That gives a different code from a missing entry, and relay 0 must not move.
    tSwitchState* held = switchStateRegistry().get(kGUID, nullptr, holding);
    tStatus2 taken;
    EXPECT_EQ(port.write(0x1, 0x1, taken), 1u);
    EXPECT_EQ(taken.getCode(), kStatusEntryHeld);
    switchStateRegistry().release(kGUID, held, holding);
    EXPECT_FALSE(registers.isClosed(0));

    // An error already in the status stops the call at once, which is the case where 0 is
    // returned.
    tStatus2 early;
    early.setCode(kStatusInvalidArgument, "test", __FILE__, __LINE__);
    EXPECT_EQ(port.read(0xFF, value, early), 0u);
    EXPECT_EQ(port.write(0xFF, 0xFF, early), 0u);
}

TEST_F(DigitalPort, FailuresOnTheWayAreReportedAndTheSwitchStateIsGivenBack)
{
    // The state is registered and the primitive is not, so the port fails at its second lookup,
    // when it already holds the state and must still release it.
    registerDevice(false);
    tDigitalPort port(kGUID, 0, command.get());
    tStatus2 noPrimitive;
    port.write(0x1, 0x1, noPrimitive);
    EXPECT_EQ(noPrimitive.getCode(), kStatusNoEntry);
    EXPECT_TRUE(switchStateFree());

    // A dirty switch state is reset before the read, which now finds the module busy.
    tStatus2 status;
    state->setDirty(status);
    registers.faults.staysBusy = true;
    tStatus2 busy;
    u32 value = 0;
    EXPECT_EQ(port.read(0xFF, value, busy), 1u);
    EXPECT_EQ(busy.getCode(), kStatusTimeout);
    EXPECT_TRUE(switchStateFree());
}

TEST_F(DigitalPort, EveryLineTakesInputOrOutputAndNothingElse)
{
    tDigitalPort port(kGUID, 0, command.get());
    struct tCase {
        u32 mask, mode;
        i32 code;
    };
    // Modes 1 and 2 are accepted, 0 and 3 refused. With mask 0 no line is selected, so even mode 7
    // passes. Nothing is registered here, so configure() does not depend on the switch state.
    for (tCase c : {tCase{0, 7, 0}, tCase{1, 0, kStatusBadLineMode}, tCase{1, 1, 0}, tCase{0xFFFFFFFF, 2, 0},
             tCase{0x10, 3, kStatusBadLineMode}}) {
        tStatus2 status;
        port.configure(c.mask, c.mode, status);
        EXPECT_EQ(status.getCode(), c.code) << "mask " << c.mask << " mode " << c.mode;
    }
}

}  // namespace

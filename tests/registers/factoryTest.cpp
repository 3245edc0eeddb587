// The storage factories and the module checker: what each makes, real or simulated, what it holds
// of the platform and gives back, and how the chassis module id is read and trusted.
#include "platform/vek/busControl.h"
#include "registers/tPXIEEPROM.h"
#include "registers/tVOLXModuleChecker.h"
#include "status/raisers.h"
#include "tests/support/faultSweep.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nQVHost::tCAArchitecture;
using nQVHost::tCARegisters;
using nQVTest::makeStorage;
using nQVTest::tVOLXBench;

struct tEEPROMDeleter {
    void operator()(iEEPROM* eeprom) const { delete eeprom; }
};
using tEEPROMPtr = std::unique_ptr<iEEPROM, tEEPROMDeleter>;

TEST(PXIStorageFactory, HoldsBusAndWindowsFromInitializeToRelease)
{
    nQVTest::tLeakCheck leaks;
    tCARegisters registers(tCAArchitecture::kCA2, false);
    nQVTest::tPXIBench bench(registers, 32);
    // The count before the factory exists is the baseline, so that windows opened by others do not
    // disturb the comparison.
    u64 windows = nQVVEK100::nTest::liveWindows();
    {
        // The inner scope makes the factory's destruction the release under test. The storage and
        // the EEPROMs are declared after the factory and so are destroyed before it.
        tPXIHWStorageFactory factory;
        tStatus2 status;
        factory.initialize(0, bench.device(), status);
        EXPECT_EQ(factory.deviceID(), nQVTest::tPXIBench::kDeviceID);
        EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 2u);  // the registers' and the serial line's
        EXPECT_EQ(nQVVEK100::nTest::liveWindows(), windows + 2);
        factory.initialize(0, bench.device(), status);  // a new initialize gives the old back first
        EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 2u);
        auto command = makeStorage(factory, 55, iHWStorage::kWriteOnly);
        command->set32(0, 32, 0x3D000000, status);
        command->write(status);
        EXPECT_EQ(registers.writesTo(55), std::vector<u32>{0x3D000000});

        tEEPROMPtr small(factory.createEEPROM(0, 60, status));
        tEEPROMPtr large(factory.createEEPROM(5, 60, status));  // every non-zero type is the large one
        // The real PXI factory makes tPXIEEPROM objects, which is what the cast relies on.
        EXPECT_EQ(static_cast<tPXIEEPROM*>(small.get())->size(), 2048u);
        EXPECT_EQ(static_cast<tPXIEEPROM*>(large.get())->size(), 8192u);
        EXPECT_EQ(large->getType(status), iEEPROM::kSPI);
        EXPECT_EQ(status.getCode(), 0);
    }
    // Both buses are given back and the window count is at its baseline again, although initialize
    // ran twice.
    EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u);
    EXPECT_EQ(nQVVEK100::nTest::liveWindows(), windows);
}

TEST(PXIStorageFactory, ASimulatedFactoryMakesOnlySimulatedStorages)
{
    nQVTest::tLeakCheck leaks;
    tPXIHWStorageFactory factory;
    tStatus2 status;
    // A simulated factory needs no device, hence the null pointer, and the bus count below shows
    // that it holds no bus.
    factory.initialize(1, nullptr, status);
    auto storage = makeStorage(factory, 2, iHWStorage::kReadOnly);
    EXPECT_EQ(storage->isSimulated(), 1u);
    EXPECT_EQ(storage->realStorage(), nullptr);
    EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u);

    // A bare register and an EEPROM have no simulated form here, so both requests are refused.
    // Each pass has a status of its own, so the first refusal cannot be the cause of the second.
    for (int ask = 0; ask < 2; ++ask) {
        tStatus2 refused;
        if (ask == 0)
            EXPECT_EQ(factory.createRegister(32, iHWStorage::kReadOnly, iHWStorage::kVolatile, 2, refused), nullptr);
        else
            EXPECT_EQ(factory.createEEPROM(0, 60, refused), nullptr);
        EXPECT_EQ(refused.getCode(), kStatusInvalidArgument);
    }
}

TEST(PXIStorageFactory, ADeviceWithoutABusFailsAndTheStoragesAfterItAreNotMade)
{
    nQVTest::tLeakCheck leaks;
    nQVVEK100::nTest::addDevice(9, nQVVEK100::kNoDeviceID, nQVVEK100::nTest::tDeviceBus::kNone);
    tStatus2 lookup;
    nQVVEK100::iDevice* device = nQVVEK100::iDeviceTree::getDeviceTree().getDevice(9, lookup);
    tPXIHWStorageFactory factory;
    tStatus2 status;
    factory.initialize(0, device, status);
    EXPECT_EQ(status.getCode(), nQVVEK100::kStatusUnknownDevice);
    // The same status goes on to createStorage, so the error from initialize is what stops it. A
    // caller can therefore run both calls and test the status once.
    EXPECT_EQ(factory.createStorage(32, iHWStorage::kReadOnly, iHWStorage::kVolatile, 2, status), nullptr);
    // Takes out the device added above, so that number 9 is free again for other tests.
    nQVVEK100::nTest::removeDevice(9);
}

TEST(PXIStorageFactory, EveryAllocationThatFailsLeavesNothingHeld)
{
    nQVTest::tLeakCheck leaks;
    tCARegisters registers(tCAArchitecture::kCA2, false);
    nQVTest::tPXIBench bench(registers, 32);
    u64 points = nQVTest::sweepAllocations([&](nQVTest::tFaultPoint point) {
        tPXIHWStorageFactory factory;
        tStatus2 status;
        // Armed after the factory is built, so the failures fall on what initialize and
        // createStorage allocate.
        point.arm();
        factory.initialize(0, bench.device(), status);
        tHWStorageWithSimulation* storage =
            factory.createStorage(32, iHWStorage::kReadOnly, iHWStorage::kVolatile, 2, status);
        // Null and an error have to come together: a null without an error would go unnoticed, and
        // a storage alongside an error would be lost by a caller who looks only at the status.
        EXPECT_EQ(storage == nullptr, status.isFatal());
        delete storage;
    });
    // Guards against a sweep that ends early and passes without having tried the allocations.
    EXPECT_GE(points, 4u);
    EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u);
}

class VOLXStorageFactory : public ::testing::Test {
protected:
    VOLXStorageFactory()
    {
        tStatus2 status;
        factory.initialize(0, bench.device(), status);
        EXPECT_EQ(status.getCode(), 0);
    }

    // The order of the members matters: the bench is built on the registers, and the factory,
    // declared last, is destroyed while the bench still exists.
    nQVTest::tLeakCheck leaks;
    tCARegisters registers{tCAArchitecture::kCA1, false};
    tVOLXBench bench{registers};
    tVOLXHWStorageFactory factory;
};

TEST_F(VOLXStorageFactory, RegistersAndEEPROMsAreAddressedBySlotThroughTheCommunicator)
{
    auto command = makeStorage(factory, 55, iHWStorage::kWriteOnly);
    tStatus2 status;
    command->set32(0, 32, 0x01000001, status);
    command->write(status);
    EXPECT_EQ(registers.writesTo(55), std::vector<u32>{0x01000001});
    // The last address sent belongs to the write just made, so it has to be examined before any
    // further access.
    const nQVTOLM100::tAddress& address = bench.chassis.addresses().back();
    EXPECT_EQ(address.chassis, tVOLXBench::kChassisAddress);
    EXPECT_EQ(address.slot, tVOLXBench::kSlot);
    EXPECT_EQ(address.kind, u32{nQVTOLM100::tAddress::kRegister});

    // The 3 names the same EEPROM on both sides: the model's byte is planted there, and
    // createEEPROM is asked for number 3 below.
    bench.chassis.eeprom(tVOLXBench::kSlot, 3)[2] = 0x42;
    tEEPROMPtr eeprom(factory.createEEPROM(0, 3, status));
    u8 byte = 0;
    eeprom->blockRead(2, 1, &byte, status);
    EXPECT_EQ(byte, 0x42);
    EXPECT_EQ(status.getCode(), 0);

    tStatus2 refused;
    // Type 1 gets an SPI EEPROM from the PXI factory, but the chassis factory refuses it.
    EXPECT_EQ(factory.createEEPROM(1, 3, refused), nullptr);
    EXPECT_EQ(refused.getCode(), kStatusUnsupported);
}

TEST_F(VOLXStorageFactory, TheModuleIDIsReadUnderTheCommunicatorsLockOrSimulated)
{
    tStatus2 status;
    EXPECT_EQ(factory.readModuleID(status), tVOLXBench::kModuleID);
    EXPECT_EQ(bench.chassis.addresses().back().kind, u32{nQVTOLM100::tAddress::kModuleID});
    // A depth of 0 shows that the lock was given back once the read had finished.
    EXPECT_EQ(nQVTOLM100::nTest::communicatorLockDepth(tVOLXBench::kCommunicator), 0u);
    factory.setSimulatedModuleID(77);
    factory.setSimulated(1, status);
    // The simulated id is returned without going to the chassis: the read counter below still
    // stands at 1.
    EXPECT_EQ(factory.readModuleID(status), 77u);
    EXPECT_EQ(bench.chassis.moduleIDReads, 1u);
    // Simulation can be left here because the factory was initialised with a real device.
    factory.setSimulated(0, status);
    EXPECT_EQ(status.getCode(), 0);

    tVOLXHWStorageFactory alone;  // never initialised: there is no communicator to lock
    tStatus2 none;
    EXPECT_EQ(alone.readModuleID(none), 0u);
    EXPECT_EQ(none.getCode(), kStatusDeviceUnknown);
}

TEST(VOLXStorageFactorySimulated, MakesSimulatedStoragesAndNeverLeavesSimulation)
{
    nQVTest::tLeakCheck leaks;
    tVOLXHWStorageFactory factory;
    tStatus2 status;
    factory.initialize(1, nullptr, status);
    auto storage = makeStorage(factory, 2, iHWStorage::kReadOnly);
    EXPECT_EQ(storage->isSimulated(), 1u);
    EXPECT_EQ(factory.createEEPROM(0, 3, status), nullptr);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
    tStatus2 leave;
    // Needs a status of its own, since the refused EEPROM has left an error in the other one.
    factory.setSimulated(0, leave);
    EXPECT_EQ(leave.getCode(), kStatusUnsupported);
    EXPECT_EQ(factory.isSimulatedNow(), 1u);
}

TEST_F(VOLXStorageFactory, AGoodModuleIsTrustedForThreeSecondsAndABadOneReadAgain)
{
    tGUID guid(std::array<u8, 16>{1, 2, 3});
    // The checker is given pointers to the factory and the GUID, both of which are declared before
    // it and so outlive it.
    tVOLXModuleChecker checker(tVOLXBench::kModuleID, &factory, &guid);
    tStatus2 status;
    EXPECT_EQ(checker.check(1, status), 1u);
    EXPECT_EQ(checker.check(1, status), 1u);
    // Two checks cost one read: the second is answered from the first good result.
    EXPECT_EQ(bench.chassis.moduleIDReads, 1u);
    // The clock counts nanoseconds, so this is three seconds, after which the good result no
    // longer counts. The other module is put in place only now, so the next check has to read
    // again to notice it.
    nQVVEK100::nTest::advanceVirtualClock(3'000'000'000);
    registers.faults.otherModule = true;
    // With 0 as the first argument the answer is still 0 but the status stays untouched; with 1
    // the mismatch is reported as well.
    EXPECT_EQ(checker.check(0, status), 0u);  // no report
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(checker.check(1, status), 0u);
    EXPECT_EQ(status.getCode(), kStatusModuleMismatch);
    // One read for the good module and one for each of the two failed checks, as a bad result is
    // not kept.
    EXPECT_EQ(bench.chassis.moduleIDReads, 3u);

    // The first fault is cleared so that only one is active. An id of all ones has to be reported
    // as an absent module, not as a mismatch.
    registers.faults.otherModule = false;
    registers.faults.readsAllOnes = true;
    tStatus2 absent;
    EXPECT_EQ(checker.check(1, absent), 0u);
    EXPECT_EQ(absent.getCode(), kStatusModuleAbsent);
}

}  // namespace

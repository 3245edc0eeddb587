// The identity of a chassis module read from its EEPROM in a modelled chassis: the layouts, the
// VOLXA2 serial number, and the CA1 load handshake that precedes every read.
#include "hwPrimitives/eeprom/tEEPROMData.h"
#include "registers/tVOLXEEPROM.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nQVHost::tCAArchitecture;
using nQVHost::tCARegisters;
using nQVTest::makeStorage;
using nQVTest::tVOLXBench;

constexpr u32 kIdentityEEPROM = 3;

class EEPROMData : public ::testing::Test {
protected:
    EEPROMData()
    {
        // Revision 0x0102, serial 0x00000012 (a), then 0 (b), calibration date 0x20240607.
        std::vector<u8>& bytes = bench.chassis.eeprom(tVOLXBench::kSlot, kIdentityEEPROM);
        const u8 identity[] = {0x02, 0x01, 0x12, 0, 0, 0, 0, 0, 0, 0, 0x07, 0x06, 0x24, 0x20};
        std::copy(std::begin(identity), std::end(identity), bytes.begin());
        tStatus2 status;
        factory.initialize(0, bench.device(), status);
        eeprom.reset(static_cast<tVOLXEEPROM*>(factory.createEEPROM(0, kIdentityEEPROM, status)));
        storage = eeprom->getHWStoragePtr(status);
        EXPECT_EQ(status.getCode(), 0);
    }

    nQVTest::tLeakCheck leaks;
    tCARegisters registers{tCAArchitecture::kCA1, true};
    tVOLXBench bench{registers};
    tVOLXHWStorageFactory factory;
    std::unique_ptr<tVOLXEEPROM, nQVVEK100::tKernelDelete> eeprom;
    iHWStorage* storage = nullptr;
};

TEST_F(EEPROMData, EachLayoutReadsItsFields)
{
    tStatus2 status;
    tCA2AndVOLXA1EEPROMData plain(storage, status);
    tVOLXA2EEPROMData volxa2(storage, status);
    EXPECT_EQ(plain.getRevisionCode(status), 0x0102);
    EXPECT_EQ(plain.getSerialNumber(status), 0x12);
    EXPECT_EQ(plain.getCalibrationDate(status), 0);
    EXPECT_EQ(volxa2.getRevisionCode(status), 0x0102);
    EXPECT_EQ(volxa2.getSerialNumber(status), 0x13);  // a = 0x12, b = 0: 0x12 | 0x12 >> 4
    EXPECT_EQ(volxa2.getCalibrationDate(status), 0x20240607);
    EXPECT_EQ(status.getCode(), 0);

    // b = 0x123: ((b AND NOT 0xF) OR b << 4) << 12 = 0x1330000, OR a >> 4 OR a = 0x13.
    std::vector<u8>& bytes = bench.chassis.eeprom(tVOLXBench::kSlot, kIdentityEEPROM);
    bytes[6] = 0x23;
    bytes[7] = 0x01;
    EXPECT_EQ(volxa2.getSerialNumber(status), 0x01330013);
    setError(status, kStatusInvalidArgument);
    EXPECT_EQ(volxa2.getSerialNumber(status), -1);
}

TEST_F(EEPROMData, CA1ReadsAfterTheModuleHasLoadedItsEEPROM)
{
    auto control = makeStorage(factory, 1, iHWStorage::kWriteOnly);
    auto statusRegister = makeStorage(factory, 2, iHWStorage::kReadOnly);
    registers.accessTime = 8000;
    tStatus2 status;
    tCA1EEPROMData data(storage, control.get(), statusRegister.get(), status);
    EXPECT_EQ(data.getSerialNumber(status), 0x12);
    EXPECT_EQ(data.getRevisionCode(status), 0x0102);
    EXPECT_EQ(status.getCode(), 0);
    // Each read has its own handshake: the request set, and cleared once read.
    EXPECT_EQ(registers.writesTo(1), (std::vector<u32>{2, 0, 2, 0}));

    registers.faults.staysBusy = true;
    u64 start = nQVTest::tVirtualClock::nowUs();
    EXPECT_EQ(data.getCalibrationDate(status), -1);
    EXPECT_EQ(status.getCode(), kStatusTimeout);
    EXPECT_LT(nQVTest::tVirtualClock::nowUs() - start, 52000u);
    EXPECT_EQ(registers.writesTo(1).back(), 2u);  // the request stays set after a failure
}

}  // namespace

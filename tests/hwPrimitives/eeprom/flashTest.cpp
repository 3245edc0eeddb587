// The CA3 module's parallel flash against a model of the chip behind the module's bus: pages,
// command cycles, ranges, fixed waits that suffice, and the control registers given back.
#include "host/models/tCARegisters.h"
#include "hwPrimitives/eeprom/tSST39xx040FlashEEPROM.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nQVHost::tParallelFlashModel;
using tBytes = std::vector<u8>;
using tControls = std::map<u32, u32>;

// The lowest address that may be erased or programmed: 0x1000 is accepted and 0x0FFF is refused.
constexpr u32 kLowest = 4096;

class ParallelFlash : public ::testing::Test {
protected:
    ParallelFlash()
    {
        bench.model.attachFlash(chip);
        // Gives the registers known values before any operation, so that a test can tell whether
        // they were put back afterwards.
        bench.model.flashControls() = kPowerUp;
        bench.model.controlSetting = 0xF4;
        tStatus2 status;
        flash.initialize(bench.device(), kLowest, status);
        EXPECT_EQ(status.getCode(), 0);
    }

    const tControls kPowerUp = {{0xB0, 0x11}, {0xC0, 0x22}, {0xC4, 0x33}, {0xD4, 0x44000}, {0xF4, 0}};

    nQVTest::tLeakCheck leaks;
    // Declared before the bench, which is constructed from it.
    nQVHost::tCARegisters registers{nQVHost::tCAArchitecture::kCA3, false};
    nQVTest::tPXIBench bench{registers, 32};
    tParallelFlashModel chip;
    tSST39xx040FlashEEPROM flash;
};

TEST_F(ParallelFlash, ErasesAndProgramsThroughTheCommandCyclesAndReadsTheImageBack)
{
    // These two bytes lie on either side of a sector boundary. Address 0x1234 falls in the
    // 4096-byte sector 0x1000 to 0x1FFF, so the erase must reach the first byte and spare the
    // second.
    chip.memory()[0x1FFF] = 0x00;
    chip.memory()[0x2000] = 0x5A;
    tStatus2 status;
    flash.eraseSector(0x1234, status);
    EXPECT_EQ(chip.operations(), (std::vector<tParallelFlashModel::tOperation>{{true, 0x1000, 0x30}}));
    EXPECT_EQ(chip.memory()[0x1FFF], 0xFF);
    EXPECT_EQ(chip.memory()[0x2000], 0x5A);  // the next sector stays

    tBytes image = {0x12, 0x34, 0xF0, 0x0F};
    // The four bytes end at 0x1FFF, inside the sector just erased, so every bit can still be
    // cleared to form the image.
    flash.program(0x1FFC, 4, image.data(), status);
    tBytes back(4, 0);
    flash.read(0x1FFC, 4, back.data(), status);
    EXPECT_EQ(back, image);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(chip.violations, 0u);  // no command while the chip was busy, none out of its order

    tBytes over = {0x0F};  // programming only clears bits
    // Address 0x1FFE holds 0xF0 from the image, and 0xF0 AND 0x0F leaves 0x00.
    flash.program(0x1FFE, 1, over.data(), status);
    flash.read(0x1FFE, 1, back.data(), status);
    EXPECT_EQ(back[0], 0x00);
    EXPECT_EQ(bench.model.flashControls(), kPowerUp);  // restored after every operation
    // initialize() writes no control register, so the first entries in this log come from the
    // erase.
    EXPECT_EQ(bench.model.controlWrites().front(), (std::pair<u32, u32>{0xB0, 0}));
    // Built from the 0xF4 set in the constructor: clearing the bits of 0x74 leaves 0x80, and OR
    // 0x8B gives 0x8B.
    EXPECT_EQ(bench.model.controlWrites()[3], (std::pair<u32, u32>{0xC4, (0xF4u & ~0x74u) | 0x8B}));
}

// The fixed waits spin: where the context may not sleep, the chip still gets its time per byte.
TEST_F(ParallelFlash, ProgrammingWaitsForTheChipWhereSleepingIsRefused)
{
    tBytes image = {0x12, 0x34};
    tStatus2 status;
    // Stays in force to the end of the test, so the whole of program() runs under it.
    nQVTest::tSleepingRefused refused;
    u64 start = nQVTest::tVirtualClock::nowUs();
    flash.program(0x1000, 2, image.data(), status);
    // Two bytes at 50 microseconds each make at least 100 on the virtual clock.
    EXPECT_GE(nQVTest::tVirtualClock::nowUs() - start, 2 * 50u);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(chip.violations, 0u);
    EXPECT_EQ(tBytes(chip.memory().begin() + 0x1000, chip.memory().begin() + 0x1002), image);
}

TEST_F(ParallelFlash, EachByteSelectsItsPageFirst)
{
    chip.memory()[0x12345] = 0x77;
    tStatus2 status;
    u8 byte = 0;
    flash.read(0x12345, 1, &byte, status);
    EXPECT_EQ(byte, 0x77);
    std::vector<std::pair<u32, u32>> writes = bench.model.controlWrites();
    // The four writes before this one set up the access. The page is the address without its low
    // 12 bits: 0x12345 gives 0x12000.
    EXPECT_EQ(writes[4], (std::pair<u32, u32>{0xD4, 0x12000}));
    // The last address of the 0x80000-byte chip is still in range.
    flash.read(0x7FFFF, 1, &byte, status);
    EXPECT_EQ(byte, 0xFF);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(ParallelFlash, ARefusedRangeTouchesNothing)
{
    u8 buffer[2] = {};
    struct tCase {
        char operation;
        u32 address;
        u32 count;
        i32 code;
    };
    // A count of 2 at 0x7FFFF runs one byte past the end, and at 0xFFFFFFFF the 32-bit sum wraps
    // to 1, which a plain end check would accept. Programming from 0x0FFF is refused although its
    // second byte would be allowed.
    for (tCase c : {tCase{'r', 0x7FFFF, 2, kStatusFlashRange}, tCase{'r', 0xFFFFFFFF, 2, kStatusFlashRange},
             tCase{'p', 0x0FFF, 2, kStatusFlashRange}, tCase{'e', 0x0FFF, 0, kStatusFlashRange},
             tCase{'e', 0x80000, 0, kStatusFlashRange}, tCase{'n', 0, 1, kStatusFlashNullBuffer}}) {
        tStatus2 status;
        if (c.operation == 'r') flash.read(c.address, c.count, buffer, status);
        if (c.operation == 'p') flash.program(c.address, c.count, buffer, status);
        if (c.operation == 'e') flash.eraseSector(c.address, status);
        if (c.operation == 'n') flash.read(c.address, c.count, nullptr, status);
        EXPECT_EQ(status.getCode(), c.code) << c.operation << c.address;
    }
    // Checked after all the cases: a refusal has to come before the control registers are set up,
    // not just before the chip is commanded.
    EXPECT_TRUE(bench.model.controlWrites().empty());
    EXPECT_TRUE(chip.operations().empty());
}

TEST(ParallelFlashInitialize, RefusesANullDeviceASecondCallAndWorksOnNoBus)
{
    nQVTest::tLeakCheck leaks;
    tSST39xx040FlashEEPROM flash;
    tStatus2 status;
    flash.initialize(nullptr, kLowest, status);
    EXPECT_EQ(status.getCode(), kStatusNoUsableDevice);

    nQVVEK100::iDevice* busless =
        nQVVEK100::nTest::addDevice(31, nQVVEK100::kNoDeviceID, nQVVEK100::nTest::tDeviceBus::kNone);
    tSST39xx040FlashEEPROM withoutBus;
    tStatus2 failed;
    withoutBus.initialize(busless, kLowest, failed);
    EXPECT_EQ(failed.getCode(), nQVVEK100::kStatusUnknownDevice);
    tStatus2 afterwards;
    u8 byte = 0;
    // A fresh status shows that the object itself remembers the failed initialize().
    withoutBus.read(0x1000, 1, &byte, afterwards);
    EXPECT_EQ(afterwards.getCode(), kStatusInvalidArgument);
    tStatus2 again;
    // Even a failed first call uses up the one initialize() an object accepts.
    withoutBus.initialize(busless, kLowest, again);
    EXPECT_EQ(again.getCode(), kStatusNoUsableDevice);
    nQVVEK100::nTest::removeDevice(31);
}

}  // namespace

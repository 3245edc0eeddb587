// Register storage with simulation over a modelled PXI module: what reaches the module's registers,
// what stays in the image, and the PXI register's offsets, widths and bus codes.
#include "platform/tolm/hwStorage.h"
#include "registers/tPXIRegister.h"
#include "registers/tRegisterField.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nQVHost::tCAArchitecture;
using nQVHost::tCARegisters;
using nQVTest::makeStorage;

constexpr auto kWriteOnly = iHWStorage::kWriteOnly;
constexpr auto kReadOnly = iHWStorage::kReadOnly;

class RegisterStorage : public ::testing::Test {
protected:
    RegisterStorage()
    {
        tStatus2 status;
        factory.initialize(0, bench.device(), status);
        EXPECT_EQ(status.getCode(), 0);
    }

    nQVTest::tLeakCheck leaks;
    tCARegisters registers{tCAArchitecture::kCA2, false};
    nQVTest::tPXIBench bench{registers, 32};
    tPXIHWStorageFactory factory;
};

TEST_F(RegisterStorage, SimulatedStorageKeepsItsImageAndNeverTouchesTheBus)
{
    auto control = makeStorage(factory, 1, kWriteOnly);
    auto status2 = makeStorage(factory, 2, kReadOnly);
    tStatus2 status;
    control->setSimulated(1, status);
    status2->setSimulated(1, status);
    registers.clearLog();

    control->set32(4, 4, 0x1F, status);  // masked to the width
    control->write(status);
    control->flush(status);
    status2->set32(0, 32, 0x1234, status);  // a read-only register takes a simulated image
    EXPECT_EQ(status2->get32(0, 32, status), 0x1234u);
    status2->read(status);
    status2->flushBus(status);
    EXPECT_EQ(control->get32(0, 32, status), 0xF0u);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(registers.log().empty());

    control->read(status);  // a write-only register has nothing to read, simulated or not
    EXPECT_EQ(status.getCode(), kStatusNotReadable);
}

TEST_F(RegisterStorage, SwitchingSimulationWritesWhatIsPendingAndDropsWhatWasSimulated)
{
    auto control = makeStorage(factory, 1, kWriteOnly);
    tStatus2 status;
    control->set32(0, 8, 0x5A, status);
    control->setSimulated(1, status);
    EXPECT_EQ(registers.writesTo(1), std::vector<u32>{0x5A});

    control->set32(0, 8, 0x77, status);
    control->write(status);
    control->setSimulated(1, status);  // already simulated: not even a flush
    control->setSimulated(0, status);
    EXPECT_EQ(control->get32(0, 32, status), 0x5Au);
    EXPECT_EQ(control->isModified(), 0u);
    control->setSimulated(0, status);  // already real
    EXPECT_EQ(registers.writesTo(1), std::vector<u32>{0x5A});
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(RegisterStorage, AStorageMadeSimulatedCannotLeaveSimulation)
{
    tStatus2 status;
    tHWStorageWithSimulation storage(32, kReadOnly, iHWStorage::kVolatile, status);
    storage.setSimulated(0, status);
    EXPECT_EQ(status.getCode(), kStatusUnsupported);
    EXPECT_EQ(storage.isSimulated(), 1u);
    EXPECT_EQ(storage.getAccess(status), iHWStorage::kReadWrite);
}

TEST_F(RegisterStorage, ReadsOfAVolatileRegisterReachTheModuleAndWritesOnlyWhenModified)
{
    auto status2 = makeStorage(factory, 2, kReadOnly);
    auto command = makeStorage(factory, 55, kWriteOnly);
    tStatus2 status;
    EXPECT_EQ(status2->get32(0, 32, status), 0x22B0u);
    EXPECT_EQ(command->flush(status), 0u);  // nothing modified yet
    command->set32(0, 32, 0x3D000000, status);
    EXPECT_EQ(command->flush(status), 1u);
    EXPECT_EQ(command->flush(status), 0u);
    command->write(status);
    EXPECT_EQ(registers.writesTo(55), (std::vector<u32>{0x3D000000, 0x3D000000}));
    EXPECT_EQ(registers.readsOf(2), 1u);
    EXPECT_EQ(command->get32(24, 8, status), 0x3Du);  // from the image
    EXPECT_EQ(registers.readsOf(55), 0u);
}

TEST_F(RegisterStorage, APulseReachesTheModuleSetAndStaysClearInTheImage)
{
    auto control = makeStorage(factory, 1, kWriteOnly);
    tStatus2 status;
    control->pulseStorageBit(8, status);
    EXPECT_EQ(registers.writesTo(1), std::vector<u32>{0x100});
    EXPECT_EQ(control->get32(0, 32, status), 0u);
    control->flush(status);
    EXPECT_EQ(registers.writesTo(1), (std::vector<u32>{0x100, 0}));

    // A pulse whose write failed does not fire with the next write.
    bench.model.busError = -50004;
    control->pulseStorageBit(3, status);
    EXPECT_EQ(status.getCode(), -50004);
    bench.model.busError = 0;
    tStatus2 next;
    control->write(next);
    EXPECT_EQ(registers.writesTo(1).back(), 0u);
}

TEST_F(RegisterStorage, TheBusCodeOfAnAccessIsTaken)
{
    auto status2 = makeStorage(factory, 2, kReadOnly);
    bench.model.busError = 50300;  // a warning stays a warning
    tStatus2 warned;
    EXPECT_EQ(status2->get32(0, 32, warned), 0x22B0u);
    EXPECT_EQ(warned.getCode(), 50300);
    bench.model.busError = -50004;
    tStatus2 failed;
    EXPECT_EQ(status2->get32(0, 32, failed), 0u);
    EXPECT_EQ(failed.getCode(), -50004);
    EXPECT_EQ(status2->isValid(), 1u);  // from the first read; the failed one marked nothing
}

TEST_F(RegisterStorage, ARegisterFieldRefusesAValueWiderThanItsMask)
{
    auto pulse = makeStorage(factory, 42, kWriteOnly);
    tRegisterField field(pulse.get(), 0, 6);
    tStatus2 status;
    field.set(63, status);
    EXPECT_EQ(status.getCode(), 0);
    field.set(64, status);
    EXPECT_EQ(status.getCode(), kStatusFieldOverflow);
    tStatus2 clean;
    EXPECT_EQ(pulse->get32(0, 32, clean), 63u);
}

TEST(CopyBits, CopiesTheLowBitsAndTellsWhetherAnythingChanged)
{
    tStatus2 status;
    u8 image[4] = {0x78, 0x56, 0x34, 0x12};
    u8 same[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(copyBits(image, same, 32, status), 0u);
    u8 bus[2] = {0xCD, 0xAB};
    u8 narrow[2] = {0x00, 0x99};
    EXPECT_EQ(copyBits(narrow, bus, 8, status), 1u);
    EXPECT_EQ(narrow[0], 0xCD);
    EXPECT_EQ(narrow[1], 0x99);
    u8 odd[1] = {0xF0};
    u8 three[1] = {0x05};
    EXPECT_EQ(copyBits(odd, three, 3, status), 1u);
    EXPECT_EQ(odd[0], 0xF5);
    setError(status, kStatusInvalidArgument);
    EXPECT_EQ(copyBits(odd, bus, 8, status), 0u);
    EXPECT_EQ(odd[0], 0xF5);
}

// Whole bytes and single bits alike leave every bit outside the range as it was.
TEST(CopyBitRange, CopiesOnlyTheRange)
{
    struct tCase {
        u64 to, from, count;
        u32 expected;
    };
    // 0x0000FFFF from source 0xA5C3F00F: worked out bit by bit.
    const tCase cases[] = {
        {0, 0, 32, 0xA5C3F00F},  // whole bytes
        {8, 8, 12, 0x0003F0FF},  // a byte and four bits
        {16, 0, 16, 0xF00FFFFF},  // bytes to another byte
        {4, 0, 8, 0x0000F0FF},  // not on a byte
        {0, 0, 0, 0x0000FFFF},
    };
    for (const tCase& c : cases) {
        const u8 source[4] = {0x0F, 0xF0, 0xC3, 0xA5};
        u8 destination[4] = {0xFF, 0xFF, 0x00, 0x00};
        nQVTOLM100::copyBitRange(destination, c.to, source, c.from, c.count);
        const u32 value =
            u32{destination[0]} | u32{destination[1]} << 8 | u32{destination[2]} << 16 | u32{destination[3]} << 24;
        EXPECT_EQ(value, c.expected) << "case " << (&c - cases);
    }
}

// PXIA1 registers are 16 bits wide and numbered by their byte offset.
TEST(PXIRegister, ANarrowRegisterLiesAtItsByteOffset)
{
    nQVTest::tLeakCheck leaks;
    nQVHost::tLoggedRegisters registers;
    nQVTest::tPXIBench bench(registers, 16);
    tPXIHWStorageFactory factory;
    tStatus2 status;
    factory.initialize(0, bench.device(), status);
    auto timing = makeStorage(factory, 20, iHWStorage::kReadWrite, 16);
    timing->set32(0, 16, 0xBEEF, status);
    timing->write(status);
    registers.poke(20, 0x1234);
    EXPECT_EQ(timing->get32(0, 16, status), 0x1234u);
    EXPECT_EQ(registers.writesTo(20), std::vector<u32>{0xBEEF});
    EXPECT_EQ(static_cast<tPXIRegister*>(timing->realStorage())->byteOffset(), 20u);
    EXPECT_EQ(status.getCode(), 0);
}

}  // namespace

// Module EEPROMs against models: the serial EEPROMs of PXI modules clock by clock (Microwire and
// SPI), and the EEPROM of a chassis module through its communicator. Every write is read back from
// the model.
#include "host/models/tSerialEEPROMModel.h"
#include "registers/tPXIEEPROM.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace nQVKOR100;
using nQVHost::tSerialEEPROMModel;
using tCommand = tSerialEEPROMModel::tCommand;
using tBytes = std::vector<u8>;

// The chip model is attached to this register and the EEPROM objects are told to use it; both
// sides have to agree for a command to arrive.
constexpr u32 kSerialRegister = 60;

// Microwire opcodes as the model numbers them; SPI opcodes are the command bytes.
enum : u32 {
    kMicrowireWrite = 1,
    kMicrowireRead = 2,
    kMicrowireErase = 3,
    kMicrowireEnable = 7,
    kSPIWrite = 2,
    kSPIRead = 3,
    kSPIDisable = 4,
    kSPIStatus = 5,
    kSPIEnable = 6,
};

struct tEEPROMDeleter {
    void operator()(iEEPROM* eeprom) const { delete eeprom; }
};

// A PXI module with its serial EEPROM, and the EEPROM object the factory makes for it.
class SerialEEPROM : public ::testing::TestWithParam<tSerialEEPROMModel::tKind> {
protected:
    SerialEEPROM() : chip(GetParam())
    {
        bench.model.attachSerialEEPROM(kSerialRegister, chip);
        tStatus2 status;
        factory.initialize(0, bench.device(), status);
        eeprom.reset(factory.createEEPROM(isSPI() ? 1 : 0, kSerialRegister, status));
        EXPECT_EQ(status.getCode(), 0);
    }
    bool isSPI() const { return GetParam() == tSerialEEPROMModel::tKind::kSPI; }
    // Capacity in bytes, from which the range tests derive the last valid offset.
    u32 size() const { return isSPI() ? 8192 : 2048; }

    // Declared first so that it is destroyed last, after the EEPROM, the factory and the bench
    // have gone. The EEPROM stands at the end of the list for the same reason: it goes before the
    // factory that made it.
    nQVTest::tLeakCheck leaks;
    nQVHost::tLoggedRegisters registers;
    nQVTest::tPXIBench bench{registers, 32};
    tSerialEEPROMModel chip;
    tPXIHWStorageFactory factory;
    std::unique_ptr<iEEPROM, tEEPROMDeleter> eeprom;
};

TEST_P(SerialEEPROM, ReadsEachByteWithACommandOfItsOwn)
{
    chip.memory()[0x123] = 0xA5;
    chip.memory()[0x124] = 0x3C;
    u8 bytes[2] = {};
    tStatus2 status;
    eeprom->blockRead(0x123, 2, bytes, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(bytes[0], 0xA5);
    EXPECT_EQ(bytes[1], 0x3C);
    u32 read = isSPI() ? u32{kSPIRead} : u32{kMicrowireRead};
    // Two bytes have to appear as two complete commands with addresses of their own, not as one
    // command that runs on.
    EXPECT_EQ(chip.commands(), (std::vector<tCommand>{{read, 0x123, 0}, {read, 0x124, 0}}));
    // The clock count confirms it: 2 * 32 = 64 rising edges on SPI and 2 * 22 = 44 on Microwire.
    EXPECT_EQ(chip.risingEdges, isSPI() ? 2 * 32u : 2 * 22u);
}

TEST_P(SerialEEPROM, WritesPageByPageAndReadsTheBytesBack)
{
    tBytes data = {0x11, 0x22, 0x33, 0x44};
    tStatus2 status;
    // Offsets 30 to 33 lie on both sides of 32, and each of the four bytes still has to get a
    // write command of its own.
    eeprom->blockWrite(30, 4, data.data(), status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(tBytes(chip.memory().begin() + 30, chip.memory().begin() + 34), data);
    EXPECT_EQ(chip.refusedWrites, 0u);
    std::vector<u32> written;
    for (const tCommand& command : chip.commands())
        if (command.opcode == (isSPI() ? u32{kSPIWrite} : u32{kMicrowireWrite})) written.push_back(command.address);
    EXPECT_EQ(written, (std::vector<u32>{30, 31, 32, 33}));
    // Each byte: write enable, (erase,) write, the ready test, (write disable).
    ASSERT_GE(chip.commands().size(), 3u);
    if (isSPI()) {
        EXPECT_EQ(chip.commands()[0].opcode, u32{kSPIEnable});
        EXPECT_EQ(chip.commands()[1], (tCommand{kSPIWrite, 30, 0x11}));
        EXPECT_EQ(chip.commands()[2].opcode, u32{kSPIStatus});
    } else {
        EXPECT_EQ(chip.commands()[0].opcode, u32{kMicrowireEnable});
        EXPECT_EQ(chip.commands()[1], (tCommand{kMicrowireErase, 30, 0}));
        EXPECT_EQ(chip.commands()[2], (tCommand{kMicrowireWrite, 30, 0x11}));
    }
    EXPECT_EQ(chip.commands().back().opcode, isSPI() ? u32{kSPIRead} : u32{kMicrowireRead});  // the read-back

    tStatus2 nothing;
    // An empty range may start at the size itself, one past the last byte, since it touches
    // nothing.
    eeprom->blockWrite(size(), 0, data.data(), nothing);
    EXPECT_EQ(nothing.getCode(), 0);
}

TEST_P(SerialEEPROM, RangesBeyondTheEEPROMAreRefusedWithoutWrapping)
{
    // One byte is enough as the target of the two-byte reads below, because they have to be
    // refused before anything is stored.
    u8 byte = 0;
    tBytes data(4, 0);
    struct tCase {
        u32 offset;
        u32 count;
        bool write;
    };
    // Two cases run past the end by plain counting: size - 1 + 2 and size - 2 + 4. The other two
    // wrap in 32 bits: 0xFFFFFFFF + 2 gives 1 and 0xFFFFFFFC + 4 gives 0, so a check that only
    // compared the sum with the size would let them through.
    for (tCase c : {tCase{size() - 1, 2, false}, tCase{0xFFFFFFFF, 2, false}, tCase{0xFFFFFFFC, 4, true},
             tCase{size() - 2, 4, true}}) {
        tStatus2 status;
        if (c.write)
            eeprom->blockWrite(c.offset, c.count, data.data(), status);
        else
            eeprom->blockRead(c.offset, c.count, &byte, status);
        EXPECT_EQ(status.getCode(), kStatusInvalidArgument) << c.offset;
    }
    tStatus2 null;
    eeprom->blockRead(0, 1, nullptr, null);
    EXPECT_EQ(null.getCode(), kStatusInvalidArgument);
    // The refusals come before the chip is addressed, so not even a write enable may be in its
    // log.
    EXPECT_TRUE(chip.commands().empty());
}

TEST_P(SerialEEPROM, AChipThatStaysBusyTimesOutAndTheWriteGoesNoFurther)
{
    chip.staysBusy = true;
    tBytes data = {1, 2};
    tStatus2 status;
    u64 start = nQVTest::tVirtualClock::nowUs();
    eeprom->blockWrite(0, 2, data.data(), status);
    EXPECT_EQ(status.getCode(), kStatusTimeout);
    u64 waited = nQVTest::tVirtualClock::nowUs() - start;
    // The wait is measured on the virtual clock: at least 15 ms, and less than 17 ms, so the
    // second byte cannot have added a wait of its own.
    EXPECT_GE(waited, 15000u);
    EXPECT_LT(waited, 17000u);
    for (const tCommand& command : chip.commands()) EXPECT_NE(command.address, 1u);  // the second byte never came
    // The first byte was sent as 1, but a chip that stays busy has not stored it.
    EXPECT_EQ(chip.memory()[0], 0xFF);

    // The failed write left the chip deselected: once it is ready again, the next command is its own.
    chip.staysBusy = false;
    chip.memory()[8] = 0x5A;
    u8 byte = 0;
    tStatus2 again;
    eeprom->blockRead(8, 1, &byte, again);
    EXPECT_EQ(again.getCode(), 0);
    EXPECT_EQ(byte, 0x5A);
}

// Runs every test of the fixture once for each kind of chip. The lambda supplies the name suffix,
// which GoogleTest requires to be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(BothKinds, SerialEEPROM,
    ::testing::Values(tSerialEEPROMModel::tKind::kMicrowire, tSerialEEPROMModel::tKind::kSPI),
    [](const auto& kind) { return kind.param == tSerialEEPROMModel::tKind::kSPI ? "SPI" : "Microwire"; });

// A line that counts what is taken and given back.
class tCountingLine final : public nQVULM100::tCastableClass<tCountingLine, iSerial> {
public:
    u32 read32(u32, tStatus2&) noexcept override { return 1; }
    void write32(u32, u32, u32, tStatus2&) noexcept override { }
    void clkOut32(u32, u32, u32, u32, u32& in, tStatus2&) noexcept override { in = 0; }
    // Counts only when the status holds no error, so a start on a failed status leaves nothing to
    // give back.
    void startSerialOp(tStatus2& status) noexcept override { held += status.isFatal() ? 0 : 1; }
    // Counts down without a check, so that one end too many shows as a negative number.
    void endSerialOp(tStatus2&) noexcept override { --held; }
    i32 held = 0;
};

TEST(SerialOperation, GivesBackExactlyWhatItTookWhateverTheStatusHolds)
{
    nQVTest::tLeakCheck leaks;
    tCountingLine line;
    tStatus2 status;
    // Built directly on the counting line, without a factory. The line is declared earlier and
    // therefore outlives the EEPROM that points to it.
    tPXIEEPROM eeprom(0, &line, kSerialRegister, 2048, status);
    eeprom.startSerialOp(status);
    eeprom.startSerialOp(status);  // taken once
    EXPECT_EQ(line.held, 1);
    // An error that arrives while the line is taken must not keep it from being given back.
    setError(status, kStatusTimeout);
    eeprom.endSerialOp(status);
    EXPECT_EQ(line.held, 0);
    eeprom.endSerialOp(status);  // nothing more to give back
    EXPECT_EQ(line.held, 0);
    eeprom.startSerialOp(status);  // nothing is taken on an error
    EXPECT_EQ(line.held, 0);
}

// The EEPROM of a chassis module: a write changes only its own bytes, and is read back.
TEST(ChassisEEPROM, WritesOnlyItsBytesAndReadsThemBack)
{
    nQVTest::tLeakCheck leaks;
    nQVHost::tLoggedRegisters registers;
    nQVTest::tVOLXBench bench(registers);
    std::vector<u8>& chip = bench.chassis.eeprom(nQVTest::tVOLXBench::kSlot, 60);
    // Each byte holds its own index, so a stray write or a read from the wrong offset shows in the
    // value.
    std::iota(chip.begin(), chip.begin() + 16, 0);  // the identity bytes
    tVOLXHWStorageFactory factory;
    tStatus2 status;
    factory.initialize(0, bench.device(), status);
    std::unique_ptr<iEEPROM, tEEPROMDeleter> eeprom(factory.createEEPROM(0, 60, status));
    tBytes counter = {0x78, 0x56, 0x34, 0x12};
    // The offset is 128 + 52 = 180, so bytes 180 to 183 change, well clear of the first 16.
    eeprom->blockWrite(0x80 + 4 * 13, 4, counter.data(), status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(tBytes(chip.begin() + 0x80 + 52, chip.begin() + 0x80 + 56), counter);
    for (u8 i = 0; i < 16; ++i) EXPECT_EQ(chip[i], i);
    u32 writes = 0;
    for (const auto& access : bench.chassis.eepromLog()) writes += access.write ? 1 : 0;
    // One write for each byte of the counter; the reads in the log are not counted.
    EXPECT_EQ(writes, 4u);

    u8 serial[4] = {};
    eeprom->blockRead(2, 4, serial, status);
    // Reading four bytes from offset 2 gives 2, 3, 4, 5, as each byte was filled with its index.
    EXPECT_EQ(serial[0], 2);
    EXPECT_EQ(serial[3], 5);
    tStatus2 beyond;
    // Four bytes from 2046 would end at 2050.
    eeprom->blockRead(2046, 4, serial, beyond);
    EXPECT_EQ(beyond.getCode(), kStatusInvalidArgument);
}

}  // namespace

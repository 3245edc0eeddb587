// The carrier model's own behaviour, driven through a bus as the driver would: what reads back,
// what the counter does with the clock, and how the flash controller runs a chip.
#include "host/carrier/tCarrierModel.h"
#include "platform/vek/timeControl.h"

#include <gtest/gtest.h>

namespace {

using nQVHost::tCarrierModel;
using nQVHost::tFlashChipModel;

// Each test talks to the model only through register window 0 of a bus, as a driver would, and
// reaches into the model itself just for what hardware would do. The virtual clock makes the
// counter's values exact.
class CarrierModel : public ::testing::Test {
protected:
    CarrierModel()
    {
        nQVVEK100::nTest::useVirtualClock(true);
        bus = nQVVEK100::openModelBus(model, status);
        window = bus->createWindow(0, status);
    }
    ~CarrierModel() override
    {
        // The window goes before the bus that made it, and the clock is given back last, so that
        // no later test inherits virtual time.
        bus->releaseWindow(window);
        nQVVEK100::closeBus(bus);
        nQVVEK100::nTest::useVirtualClock(false);
    }
    // One flash command on the selected slot; gives the data byte and whether it reported done.
    std::pair<u8, bool> command(u32 code, u32 address, u8 data = 0)
    {
        // The slot field starts at bit 24 and counts from zero, while chip() and the command log
        // count from one: 2 here is chip(3). The address has to stay below bit 24.
        bus->write32(window, 0x80, (2u << 24) | address);  // slot 3
        // The address must already be in place, because this write runs the command. The data byte
        // travels in bits 16 to 23, and the answer at 0x88 has its byte in the same bits, with
        // done in bit 1.
        bus->write32(window, 0x84, code | u32{data} << 16);
        u32 state = bus->read32(window, 0x88);
        return {static_cast<u8>(state >> 16), (state & 2) != 0};
    }

    tCarrierModel model;
    nQVTESK100::tStatus2 status;
    nQVVEK100::iBus* bus = nullptr;
    u32 window = 0;
};

TEST_F(CarrierModel, StrobesReadBackAsZeroAndStatusBitsIgnoreWrites)
{
    bus->write32(window, 0x40, 0xFFFFFFFF);
    EXPECT_EQ(bus->read32(window, 0x40), 0xFFFFC1E0u) << "pulses 0-4 gone, status bits 9 to 13 untouched";
    model.setStatus(0x40, 1u << 10);
    // The mask covers bits 9 and 10. Only bit 10 was set from the hardware side, so bit 9 must
    // still read 0.
    EXPECT_EQ(bus->read32(window, 0x40) & 0x600, 0x400u);
    bus->write32(window, 0x14, 0x12345678);
    EXPECT_EQ(bus->read32(window, 0x14), 0u) << "a read-only register";
    bus->write32(window, 0x84, 0x5);
    EXPECT_EQ(bus->read32(window, 0x84), 0u) << "a write-only register";
    EXPECT_EQ(bus->read32(window, 0x1014), 512u << 16) << "an empty FIFO";
    EXPECT_EQ(model.strayAccesses(), 0u);
    // Misusing a known register, as above, is not stray; an access to an offset that the model
    // does not have is.
    bus->read32(window, 0x24);
    EXPECT_EQ(model.strayAccesses(), 1u);
}

TEST_F(CarrierModel, TheCounterCountsTenthsOfAMicrosecondOfTheClock)
{
    // This is 24 counts below the wrap. A read takes 1 us, or 10 counts, so the two reads give
    // 0xFFFFFFF2 and 0x00000006; the unsigned difference is still 20.
    model.setCounter(0xFFFFFFE8);
    u32 first = bus->read32(window, 0x20);
    nQVVEK100::nTest::advanceVirtualClock(1000);
    u32 second = bus->read32(window, 0x20);
    EXPECT_EQ(second - first, 20u) << "1 us advanced, and 1 us for the read itself";
    EXPECT_LT(second, first) << "it wraps";
    model.stopCounter(7);
    nQVVEK100::nTest::advanceVirtualClock(1000);
    EXPECT_EQ(bus->read32(window, 0x20), 7u);
}

TEST_F(CarrierModel, TheFlashControllerRunsChipCommandsOnlyInFlashMode)
{
    tFlashChipModel& chip = model.chip(3);
    EXPECT_FALSE(command(tFlashChipModel::kProbe, 0).second) << "not in flash mode";
    bus->write32(window, 0x7C, 2);
    EXPECT_EQ(bus->read32(window, 0x7C) & 3, 1u) << "a mode is taken with bit 2 only";
    bus->write32(window, 0x7C, 2 | 4);
    EXPECT_EQ(bus->read32(window, 0x7C), 2u);
    EXPECT_EQ(command(tFlashChipModel::kProbe, 0), std::make_pair(u8{0}, true));

    // Reading the identity is a sequence: start, first byte, next byte, then an end that returns
    // the chip to ordinary commands.
    command(tFlashChipModel::kStartIdRead, 0);
    EXPECT_EQ(command(tFlashChipModel::kReadManufacturer, 0).first, 191);
    EXPECT_EQ(command(tFlashChipModel::kReadNext, 0).first, 73);
    command(tFlashChipModel::kEndRead, 0);

    command(tFlashChipModel::kProgramAt, 0x10, 0x00);
    EXPECT_EQ(chip.violations, 1u) << "programming outside a write sequence";
    command(tFlashChipModel::kBeginWrite, 0);
    command(tFlashChipModel::kEraseSector, 0x1005);
    command(tFlashChipModel::kProgramAt, 0x1001, 0xF0);
    // The address argument 0 plays no part: the byte lands after the last one programmed, at
    // 0x1002.
    command(tFlashChipModel::kProgramNext, 0, 0x3C);
    command(tFlashChipModel::kEndProgramming, 0);
    command(tFlashChipModel::kBeginWrite, 0);
    // Programming can only turn ones into zeros, so 0xF0 followed by 0x0F leaves 0xF0 & 0x0F =
    // 0x00.
    command(tFlashChipModel::kProgramAt, 0x1001, 0x0F);  // no erase: only clears bits
    command(tFlashChipModel::kEndWrite, 0);
    EXPECT_EQ(chip.memory()[0x1000], 0xFF);
    EXPECT_EQ(chip.memory()[0x1001], 0x00);
    EXPECT_EQ(chip.memory()[0x1002], 0x3C);
    EXPECT_EQ(command(tFlashChipModel::kReadAt, 0x1001).first, 0x00);
    EXPECT_EQ(command(tFlashChipModel::kReadNext, 0).first, 0x3C) << "the chip's own address counter";

    // The count starts at the next command: the first completes, the second never reports done,
    // and the third completes again, so the hang lasts for one command.
    model.hangCommand(2);
    EXPECT_TRUE(command(tFlashChipModel::kReadNext, 0).second);
    EXPECT_FALSE(command(tFlashChipModel::kReadNext, 0).second);
    EXPECT_TRUE(command(tFlashChipModel::kReadNext, 0).second);
    EXPECT_EQ(model.flashCommands().back().slot, 3u);
}

}  // namespace

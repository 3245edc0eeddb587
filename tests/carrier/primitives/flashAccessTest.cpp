// A slot's flash as the marshal and the card enumeration see it: identified on first use, served by
// name, spread over its sectors, and refused where no chip answers or the chip is of another kind.
#include "tests/carrier/primitives/carrierRig.h"
#include "tests/support/faultSweep.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using namespace nQVTESSEL100;
using nQVTest::tCarrierRig;
using tChip = nQVHost::tFlashChipModel;

// Reads, writes and flushes slot flash through tFlashAccessPrimitive and compares the results with
// the chip model's memory and its log of commands. The first use identifies the chip, and the
// range checks and sector work depend on that. Simulated rigs serve an erased memory without
// sending the chip a command. The tests work at sector borders, at the end of the 131072 bytes and
// with failing chips or allocations, and also look the access up by name in the marshal.
std::vector<u8> bytesOf(const tByteVector& vector) { return std::vector<u8>(vector.begin(), vector.end()); }

// Counts what the model has logged since its last clearLog.
u32 commandsOf(const nQVHost::tCarrierModel& model, u32 command)
{
    u32 count = 0;
    for (const auto& c : model.flashCommands()) count += c.command == command ? 1 : 0;
    return count;
}

TEST(FlashAccess, ASimulatedFlashIsTheServedChipAndStartsErased)
{
    tCarrierRig rig(1);
    rig.start();
    tFlashAccessPrimitive& flash = rig.flash(3);
    EXPECT_EQ(rig.marshal.findMemMap("slotFlash3", true, rig.status), &flash);
    EXPECT_EQ(flash.size(rig.status), 131072u);
    tByteVector out;
    // Sectors are 4096 bytes, so these four bytes take two from the first sector and two from the
    // second.
    flash.get(4094, 4, out, rig.status);
    EXPECT_EQ(bytesOf(out), std::vector<u8>(4, 0xFF));
    tByteVector bytes;
    bytes.pushBack(0x12);
    // The last byte of the memory; the read below starts one before it to show that its neighbour
    // kept 0xFF.
    flash.write(131071, bytes, 0, rig.status);
    flash.read(131070, 2, out, rig.status);
    EXPECT_EQ(bytesOf(out), (std::vector<u8>{0xFF, 0x12}));
    EXPECT_EQ(rig.status.getCode(), 0);
    EXPECT_TRUE(rig.model().flashCommands().empty()) << "no chip was asked";
}

TEST(FlashAccess, ReadsSpreadOverSectorsAndRangesAreChecked)
{
    tCarrierRig rig;
    // Two bytes on either side of the border at 4096, so that a read that joined the sectors
    // wrongly would show in the values.
    for (u32 i = 0; i < 4; ++i) rig.model().chip(2).memory()[4094 + i] = static_cast<u8>(0xA0 + i);
    rig.start(false);
    tFlashAccessPrimitive& flash = rig.flash(2);
    EXPECT_EQ(rig.model().flashMode(), nQVHost::tCarrierModel::kIdleMode);
    tByteVector out;
    flash.read(4094, 4, out, rig.status);
    EXPECT_EQ(bytesOf(out), (std::vector<u8>{0xA0, 0xA1, 0xA2, 0xA3}));
    EXPECT_EQ(rig.status.getCode(), 0);

    struct tCase {
        u32 offset, count;
        i32 code;
    };
    // No bytes touch nothing, wherever they lie.
    for (const tCase& c :
        {tCase{0, 0, 0}, tCase{131072, 0, 0}, tCase{0xFFFFFFFF, 0, 0}, tCase{131072, 1, kStatusOutsideRange},
            tCase{131071, 2, kStatusOutsideRange}, tCase{0xFFFFFFFF, 2, kStatusOutsideRange}}) {
        tStatus2 own;
        rig.model().clearLog();
        flash.get(c.offset, c.count, out, own);
        EXPECT_EQ(own.getCode(), c.code) << c.offset << " " << c.count;
        if (c.code == 0) {
            // The vector still held the four bytes of the read above, so an empty read has to
            // clear it.
            EXPECT_TRUE(out.empty());
            EXPECT_TRUE(rig.model().flashCommands().empty());
        }
    }
    tStatus2 part;
    // A range of 100 bytes cannot be flushed; the next test flushes the whole memory with a count
    // of 0xFFFFFFFF.
    flash.flush(0, 100, 0, part);
    EXPECT_EQ(part.getCode(), kStatusRegUnsupported);
}

TEST(FlashAccess, AWriteReprogramsEverySectorItTouches)
{
    tCarrierRig rig;
    rig.start(false);
    tFlashAccessPrimitive& flash = rig.flash(5);
    tByteVector bytes;
    bytes.pushBack(0x01);
    bytes.pushBack(0x02);
    // One byte ends the first sector and the other begins the second, hence two erases for two
    // bytes.
    flash.write(4095, bytes, 0, rig.status);
    EXPECT_EQ(rig.status.getCode(), 0);
    EXPECT_EQ(commandsOf(rig.model(), tChip::kEraseSector), 2u);
    EXPECT_EQ(rig.model().chip(5).memory()[4095], 0x01);
    EXPECT_EQ(rig.model().chip(5).memory()[4096], 0x02);

    // The whole memory, as flushAll: a sector that was never flushed counts as changed, so all but
    // the two just written are erased and programmed again.
    rig.model().clearLog();
    flash.flush(0, 0xFFFFFFFF, 0, rig.status);
    EXPECT_EQ(rig.status.getCode(), 0);
    // 131072 / 4096 = 32 sectors, less the two written above.
    EXPECT_EQ(commandsOf(rig.model(), tChip::kEraseSector), 30u);
    EXPECT_EQ(rig.model().chip(5).violations, 0u);
}

TEST(FlashAccess, AChipOfAnotherKindIsRefusedUntilItIsIdentified)
{
    struct tCase {
        u8 manufacturer, device;
        i32 code;
    };
    // The accepted ids are 191 and 73. Each case spoils one of them, so that both checks are seen
    // with their own code.
    for (const tCase& c : {tCase{12, 73, kStatusFlashManufacturer}, tCase{191, 9, kStatusFlashDevice}}) {
        tCarrierRig rig;
        rig.model().chip(4).manufacturer = c.manufacturer;
        rig.model().chip(4).device = c.device;
        rig.start(false);
        tFlashAccessPrimitive& flash = rig.flash(4);
        EXPECT_EQ(rig.marshal.findMemMap("slotFlash4", false, rig.status), &flash) << "the chip answers the probe";
        tStatus2 own;
        EXPECT_EQ(flash.size(own), 0u);
        EXPECT_EQ(own.getCode(), c.code);
        // A failed identification builds nothing, so the next use asks the chip again.
        rig.model().chip(4).manufacturer = 191;
        rig.model().chip(4).device = 73;
        // The right ids are now in place, and the same access object succeeds without being
        // initialised again.
        EXPECT_EQ(flash.size(rig.status), 131072u);
        EXPECT_EQ(rig.status.getCode(), 0);
    }
}

TEST(FlashAccess, ASlotWithoutAChipIsNotServed)
{
    tCarrierRig rig;
    rig.model().chip(1).present = false;
    rig.start(false);
    tFlashAccessPrimitive& flash = rig.flash(1);
    EXPECT_EQ(flash.isPresent(rig.status), 0u);
    // An absent chip keeps the flash out of the marshal without an error; the failure comes when
    // the access is used directly.
    EXPECT_EQ(rig.marshal.findMemMap("slotFlash1", false, rig.status), nullptr);
    EXPECT_EQ(rig.status.getCode(), 0);
    tByteVector out;
    flash.get(0, 4, out, rig.status);
    EXPECT_EQ(rig.status.getCode(), kStatusFlashManufacturer) << "the ids read as 255";

    tFlashAccessPrimitive unset;
    tStatus2 own;
    // Even a read of no bytes is refused before initialisation, whereas an initialised access lets
    // it pass.
    unset.get(0, 0, out, own);
    EXPECT_EQ(own.getCode(), kStatusInvalidArgument);
}

TEST(FlashAccess, ASecondAccessOfTheSameSlotLeavesTheFirstRegistered)
{
    tCarrierRig rig(1);
    rig.start();
    tFlashAccessPrimitive second;
    // Slot 3 is registered by the rig already. The second access must fail without taking over the
    // name or counting as initialised.
    second.initialize(*rig.base, kCarrierFlashCommands, 5, 3, &rig.marshal, rig.flashLock, 1, rig.status);
    EXPECT_EQ(rig.status.getCode(), kStatusMemMapNameTaken);
    tStatus2 own;
    EXPECT_EQ(rig.marshal.findMemMap("slotFlash3", true, own), &rig.flash(3));
    EXPECT_EQ(second.isInitialized(), 0u);
}

TEST(FlashAccess, AFailedAllocationLeavesNoHalfBuiltSectorTable)
{
    tCarrierRig rig(1);
    rig.start();
    tFlashAccessPrimitive& flash = rig.flash(6);
    u64 points = nQVTest::sweepAllocations([&](const nQVTest::tFaultPoint& point) {
        tStatus2 own;
        tByteVector out;
        // Armed after the locals exist, so that the failures fall into the read and the building
        // of its sector table.
        point.arm();
        flash.get(5000, 2, out, own);
        // Each run either fails with out of memory or gives the erased bytes; nothing between the
        // two is accepted.
        if (own.isFatal()) {
            EXPECT_EQ(own.getCode(), kStatusOutOfMemory);
            return;
        }
        EXPECT_EQ(bytesOf(out), std::vector<u8>(2, 0xFF));
    });
    // Guards against a sweep that met no allocation and so tested nothing.
    EXPECT_GT(points, 0u);
    tByteVector out;
    // The same access, after the failures, must still reach the last sector of the table.
    flash.get(131070, 2, out, rig.status);
    EXPECT_EQ(rig.status.getCode(), 0);
}

}  // namespace

// The insertion-loss table of a CA3 module, read from a modelled flash chip behind the module's bus:
// the header's scaling, lookups by path and frequency, the interpolation's rounding, and blocks
// that cannot be served.
#include "host/models/tCARegisters.h"
#include "switchDriver/ca3/tInsertionLossData.h"
#include "tests/support/faultSweep.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;

// The defaults scale to 1000 through 1010 in steps of 2, which makes six points, so a block
// written from an unmodified header needs a point count of 6.
struct tHeader {
    u32 reference = 0x1FF;
    u32 start = 100000;  // frequencies x 100, the step x 1000
    u32 stop = 101000;
    u32 step = 2000;
    u32 pathCount = 8;
};

// Members are destroyed in reverse order, so the flash object goes first, then the chip, the bench
// and its registers, and the leak check declared first outlives them all.
class InsertionLoss : public ::testing::Test {
protected:
    InsertionLoss()
    {
        bench.model.attachFlash(chip);
        tStatus2 status;
        flash.initialize(bench.device(), 4096, status);
        EXPECT_EQ(status.getCode(), 0);
    }

    void put(u32 offset, u32 value)
    {
        // Words are stored most significant byte first from 0x40000: put(8, 0x1FF) leaves 00 00 01
        // FF at 0x40008.
        for (u32 i = 0; i < 4; ++i) chip.memory()[0x40000 + offset + i] = static_cast<u8>(value >> (24 - 8 * i));
    }
    // Path p's value i is 1000 p + 10 i.
    void writeBlock(const tHeader& header, u32 points)
    {
        u32 words[] = {0xA1, 0xA2, header.reference, header.start, header.stop, header.step, header.pathCount};
        for (u32 k = 0; k < 7; ++k) put(4 * k, words[k]);
        // Writing stops at the first path whose row would pass byte 4096; with 128 points, paths 0
        // to 6 fit and path 7 does not. With no points that bound would always hold, and a blank
        // header's path count of 0xFFFFFFFF would keep the loop running, hence the separate check
        // for zero.
        for (u32 p = 0; points != 0 && p < header.pathCount && 28 + 4 * (p * points + points) <= 4096; ++p)
            for (u32 i = 0; i < points; ++i) put(28 + 4 * (p * points + i), 1000 * p + 10 * i);
    }

    nQVTest::tLeakCheck leaks;
    nQVHost::tCARegisters registers{nQVHost::tCAArchitecture::kCA3, false};
    nQVTest::tPXIBench bench{registers, 32};
    nQVHost::tParallelFlashModel chip;
    tSST39xx040FlashEEPROM flash;
};

TEST(InsertionLossInterpolation, TruncatesAndNeverRoundsTowardsTheNextPoint)
{
    struct tCase {
        // Rows where y0 exceeds y1 matter because the unsigned difference y1 - y0 would wrap:
        // halfway from 30 down to 20 must still be 25. The rows spanning 32 bits would overflow a
        // 32-bit product.
        u32 x0, y0, x1, y1, x, expected;
    };
    // The fraction of the step is truncated first, so that even a point exactly on the line can come
    // out one below it: two thirds of 10 to 13 is 11, and 0xFFFFFFFE on the line y = x is 0xFFFFFFFD.
    for (tCase c : {tCase{0, 10, 3, 13, 1, 10}, tCase{0, 13, 3, 10, 1, 12}, tCase{0, 10, 3, 13, 2, 11},
             tCase{0, 13, 3, 10, 2, 11}, tCase{100, 7, 100, 9, 100, 7}, tCase{100, 20, 110, 30, 105, 25},
             tCase{100, 30, 110, 20, 105, 25}, tCase{0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD},
             tCase{0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 1, 0xFFFFFFFE}, tCase{5, 9, 7, 9, 6, 9}})
        EXPECT_EQ(interpolateLoss(c.x0, c.y0, c.x1, c.y1, c.x), c.expected)
            << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1 << " at " << c.x;
}

TEST_F(InsertionLoss, AnswersTablePointsAndInterpolatesBetweenThemByCaseInsensitivePath)
{
    writeBlock({}, 6);  // 1000 to 1010 in steps of 2
    tStatus2 status;
    tInsertionLossData data(30138, flash, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_TRUE(data.isValid());
    EXPECT_EQ(data.referenceValue(), 0x1FFu);
    struct tCase {
        const char16_t* path;
        u32 frequency;
        u32 loss;
    };
    // ch3B->comB is path 7, and 1003 lies midway between point 1 (1002, value 7010) and point 2
    // (1004, value 7020), giving 7015.
    for (tCase c : {tCase{u"ch0A->comA", 1000, 0}, tCase{u"ch0A->comA", 1010, 50}, tCase{u"ch3B->comB", 1003, 7015},
             tCase{u"CH1A->COMA", 1004, 1020}, tCase{u"ch2b->comb", 1009, 6045}}) {
        EXPECT_EQ(data.getInsertionLoss(c.path, c.frequency, status), c.loss) << c.frequency;
        EXPECT_EQ(status.getCode(), 0);
    }
    // One frequency just past each end of the table; neither is clamped to the nearest point.
    for (u32 frequency : {999u, 1011u}) {
        tStatus2 outside;
        EXPECT_EQ(data.getInsertionLoss(u"ch0A->comA", frequency, outside), 0xFFFFFFFFu);
        EXPECT_EQ(outside.getCode(), kStatusInvalidArgument);
    }
    tStatus2 unknown;
    // Both channel names occur in valid paths, but this pair does not, so the path has to match as
    // a whole.
    EXPECT_EQ(data.getInsertionLoss(u"ch0A->comB", 1000, unknown), 0xFFFFFFFFu);
    EXPECT_EQ(unknown.getCode(), kStatusInvalidArgument);
}

TEST_F(InsertionLoss, BeyondTheLastPointBeforeAnUnevenStopTheLastValueStands)
{
    // The range of 11 holds five whole steps of 2, so the last point is index 5 at 1010 and
    // nothing is stored for 1011. A lookup there has no right-hand neighbour to interpolate with;
    // path 6 answers 6000 + 50.
    writeBlock({0x3FF, 100000, 101100, 2000, 7}, 6);  // stop 1011; points 1000 to 1010
    tStatus2 status;
    tInsertionLossData data(30283, flash, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(data.referenceValue(), 0xFFFFu);
    EXPECT_EQ(data.getInsertionLoss(u"comA->comB", 1011, status), 6050u);
    EXPECT_EQ(data.getInsertionLoss(u"comA->sumAB", 1010, status), 50u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(InsertionLoss, ABlockThatCannotBeServedLeavesTheDataInvalid)
{
    struct tCase {
        const char* what;
        u32 product;
        tHeader header;
        u32 points;
    };
    // Each row fails for one reason, so the unknown product keeps a valid default header. A step
    // of 999 becomes 0 in whole units and could not divide the range, and a stop of 1254 needs 8 x
    // 128 = 1024 words where 1017 fit.
    for (tCase c : {tCase{"path count 7 for 8 paths", 30138, {0, 100000, 101000, 2000, 7}, 6},
             tCase{"unknown product", 30000, {}, 6},
             tCase{"step below 1 after scaling", 30138, {0, 100000, 101000, 999, 8}, 0},
             tCase{"stop below start", 30138, {0, 101000, 100000, 2000, 8}, 0},
             tCase{"table past the block", 30138, {0, 100000, 125400, 2000, 8}, 128},
             tCase{"blank flash", 30138, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0}}) {
        // The chip is shared by all rows, so it is erased first; otherwise a row that writes no
        // points would find the table of an earlier one.
        std::fill(chip.memory().begin(), chip.memory().end(), 0xFF);
        writeBlock(c.header, c.points);
        tStatus2 status;
        tInsertionLossData data(c.product, flash, status);
        EXPECT_EQ(status.getCode(), kStatusInvalidArgument) << c.what;
        EXPECT_FALSE(data.isValid()) << c.what;
        tStatus2 lookup;
        EXPECT_EQ(data.getInsertionLoss(u"ch0A->comA", 1000, lookup), 0xFFFFFFFFu) << c.what;
        EXPECT_EQ(lookup.getCode(), kStatusInvalidArgument) << c.what;
    }
}

TEST_F(InsertionLoss, AFullBlockIsServedToItsLastWord)
{
    writeBlock({0, 100000, 125200, 2000, 8}, 127);  // 8 x 127 values: 1016 of the 1017 words there is room for
    tStatus2 status;
    tInsertionLossData data(30303, flash, status);
    ASSERT_EQ(status.getCode(), 0);
    // Path 7's point 126 is word 1015 of the table, at byte 28 + 4 x 1015 = 4088 of the block.
    EXPECT_EQ(data.getInsertionLoss(u"ch7->com", 1252, status), 7000u + 1260u);
}

TEST_F(InsertionLoss, AFailedAllocationIsReportedAndLeavesNothingHeld)
{
    writeBlock({}, 6);
    u64 points = nQVTest::sweepAllocations([&](nQVTest::tFaultPoint point) {
        tStatus2 status;
        // Arming comes after the status exists and right before the construction, so the fault
        // strikes while the table is being loaded.
        point.arm();
        tInsertionLossData data(30138, flash, status);
        // Validity and status must agree at every fault point: a half-loaded table may not pass as
        // valid, nor a complete one report an error.
        EXPECT_EQ(data.isValid(), status.getCode() == 0);
        EXPECT_TRUE(status.getCode() == 0 || status.getCode() == kStatusOutOfMemory) << status.getCode();
    });
    EXPECT_GT(points, 2u);
}

}  // namespace

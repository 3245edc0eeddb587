/*
 * Checks the settling times a tTimingInfo derives, its stream form, and how its setters and reader
 * treat a status that already holds an error. The stream is a fixed run of eight u32 values, the
 * open settling time first and the close settling time second, and writer and reader must keep to
 * the same order. Fields that were never set are streamed too, with their default values.
 */
#include "interfaces/tTimingInfo.h"
#include "tests/support/leakCheck.h"
#include "tests/support/streams.h"

#include <gtest/gtest.h>

namespace {

using nQVKOR100::tTimingInfo;
using nQVTESK100::tStatus2;

// Being the largest u32, an unset value would win a plain maximum: for 300 and unset, the maximum
// must be 300 and not 0xFFFFFFFF.
constexpr u32 kNotSet = 0xFFFFFFFF;

TEST(TimingInfo, DerivesSettlingTimesSkippingUnsetValues)
{
    struct tCase {
        u32 open, close, minimum, maximum;
    };
    const tCase cases[] = {
        {kNotSet, kNotSet, kNotSet, kNotSet},
        {kNotSet, 500, 500, 500},
        {300, kNotSet, 300, 300},
        {300, 500, 300, 500},
        {700, 500, 500, 700},
    };
    for (const tCase& c : cases) {
        tStatus2 status;
        tTimingInfo timing;
        timing.setOpenSettlingTime(c.open, status);
        timing.setCloseSettlingTime(c.close, status);
        EXPECT_EQ(timing.getMinSettlingTime(), c.minimum) << c.open << " " << c.close;
        EXPECT_EQ(timing.getMaxSettlingTime(), c.maximum) << c.open << " " << c.close;
        EXPECT_EQ(timing.getTimeBase(), 1000000u);
    }
}

TEST(TimingInfo, StreamsTheEightFieldsInOrder)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 status;
    tTimingInfo timing;
    timing.setCloseSettlingTime(500, status);
    timing.setScanConDelay(20, status);
    // Two overloads share this name: with a value it sets the field, with only a status it reads
    // it.
    timing.isDigitalEdgeDigitalFilterEnabled(0, status);

    nQVFENRA100::tParameterBlock block;
    i32 code = 0;
    timing.writeExternal(block.getWriter(), code);
    ASSERT_EQ(code, 0);
    // 500 and 20 stand in the second and sixth places. No place is skipped for an unset field,
    // which is written as 0xFFFFFFFF or 0 according to its default.
    auto expected =
        nQVTest::tBytes().u32(kNotSet).u32(500).u32(0).u32(kNotSet).u32(kNotSet).u32(20).u32(0).u32(0).bytes();
    EXPECT_EQ(nQVTest::contents(block), expected);

    tTimingInfo read;
    read.readExternal(block.getReader(), code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read, timing);
}

TEST(TimingInfo, ReadsNothingOnceTheStatusHoldsAnError)
{
    nQVTest::tLeakCheck leaks;
    nQVFENRA100::tParameterBlock block;
    nQVTest::load(block, nQVTest::tBytes().u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u32(7).u32(8).bytes());
    tStatus2 status;
    tTimingInfo timing;
    timing.setCloseSettlingTime(500, status);

    // The block holds eight good values, so only the code passed in can stop the reader. Had it
    // read on, the close settling time would be 2 instead of 500.
    i32 code = nQVULM100::kStatusEndOfData;
    timing.readExternal(block.getReader(), code);
    EXPECT_EQ(code, nQVULM100::kStatusEndOfData);
    EXPECT_EQ(timing.getCloseSettlingTime(), 500u);
    EXPECT_EQ(timing.getMaxBusReleaseTime(), 0u);

    // Three fields, then the stream ends: what was read is taken, the rest stays.
    nQVTest::load(block, nQVTest::tBytes().u32(1).u32(2).u32(3).bytes());
    // Cleared first, since the reader takes nothing while the code holds an error.
    code = 0;
    timing.readExternal(block.getReader(), code);
    EXPECT_EQ(code, nQVULM100::kStatusEndOfData);
    EXPECT_EQ(timing.getOpenSettlingTime(), 1u);
    EXPECT_EQ(timing.getCloseSettlingTime(), 2u);
    EXPECT_EQ(timing.getAdvCompleteDelay(), kNotSet);
    EXPECT_EQ(timing.isDigitalEdgeDigitalFilterEnabled(status), kNotSet);
}

TEST(TimingInfo, SettersKeepTheValueWhenTheStatusHoldsAnError)
{
    tStatus2 status;
    status.setBareCode(-1);
    tTimingInfo timing;
    // The status failed beforehand, so 500 must not be stored and the field stays unset.
    timing.setCloseSettlingTime(500, status);
    timing.isDigitalEdgeDigitalFilterEnabled(0, status);
    EXPECT_EQ(timing.getCloseSettlingTime(), kNotSet);
    EXPECT_EQ(timing.isDigitalEdgeDigitalFilterEnabled(status), kNotSet);
}

}  // namespace

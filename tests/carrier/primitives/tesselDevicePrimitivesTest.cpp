// The immediate-mode primitive and the module status of a Tessel device, over a bus that tells how
// long the words take and whether the thread is busy, on the virtual clock.
#include "caps/tTesselCapabilitiesManagerGenerated.h"
#include "carrier/primitives/tTesselDevicePrimitives.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "platform/vek/timeControl.h"
#include "tests/support/leakCheck.h"
#include "tests/support/tesselBusStub.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVTESSEL100;
using nQVTESK100::tStatus2;

constexpr u32 kCardType = 29968;  // settle time 184

struct tTimedBus final : nQVTest::tTesselBusStub {
    void writeCommands(const tWords& words, u64* time, tStatus2&) noexcept override
    {
        written += words.size();
        *time = wordTime;
    }
    u32 getCommandFIFOStatus(tStatus2&) noexcept override
    {
        if (busyLooks > 0) --busyLooks;
        return busyLooks > 0 ? 1 : 0;
    }
    u32 getProductID(tStatus2&) noexcept override { return productID; }
    void stopCommandFIFO(tStatus2&) noexcept override { ++stops; }

    u64 wordTime = 0;
    u32 busyLooks = 0;
    u32 productID = kCardType;
    u64 written = 0;
    u32 stops = 0;
};

class tTesselPrimitives : public ::testing::Test {
protected:
    tTesselPrimitives()
    {
        nQVVEK100::nTest::useVirtualClock(true);
        timing.setOpenSettlingTime(100, setup);
        timing.setCloseSettlingTime(300, setup);
    }
    ~tTesselPrimitives() override { nQVVEK100::nTest::useVirtualClock(false); }

    void write(u64 wordTime, tStatus2& status)
    {
        bus.wordTime = wordTime;
        nQVKOR100::tCommandList words;
        words.pushBack(0x04000001);
        immediate.setCommands(words, status);
    }
    static void advance(u64 micros) { nQVVEK100::nTest::advanceVirtualClock(micros * 1000); }

    struct tWarm {
        tWarm()
        {
            tStatus2 status;
            tTesselCapabilitiesManagerGenerated::getCapabilities(kCardType, status);
        }
    } warm;
    nQVTest::tLeakCheck leaks;
    tStatus2 setup;
    nQVKOR100::tTimingInfo timing;
    tTimedBus bus;
    nQVKOR100::tPassiveTimingPrimitive timingPrimitive{timing};
    tTesselDeviceModuleStatus moduleStatus{bus, timingPrimitive};
    tTesselDeviceImmediateModePrimitive immediate{moduleStatus, bus};
};

// Words that take 168 and the card's settle time of 184 make a window of 352; a second write 100
// later adds to what is left of the first. Each look at the clock moves it on a little.
TEST_F(tTesselPrimitives, EachWriteAddsItsTimeAndTheCardsSettleTimeToTheWindow)
{
    tStatus2 status;
    write(168, status);
    EXPECT_NEAR(static_cast<double>(moduleStatus.remainingWindow(status)), 352, 3);
    advance(100);
    write(168, status);
    EXPECT_NEAR(static_cast<double>(moduleStatus.remainingWindow(status)), 604, 6);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(immediate.needsSettleWait(), 1u);
}

TEST_F(tTesselPrimitives, ASettleWaitNeedsAWriteAndEndsTheWindow)
{
    tStatus2 early;
    moduleStatus.waitUntilSettled(1000, early);
    EXPECT_EQ(early.getCode(), -223100);

    tStatus2 status;
    write(168, status);
    bus.busyLooks = 3;
    moduleStatus.waitUntilSettled(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(moduleStatus.remainingWindow(status), 0u);
    tStatus2 again;
    moduleStatus.waitUntilSettled(1000, again);
    EXPECT_EQ(again.getCode(), -223100);
}

// A thread that stays busy past the limit and its retry times out.
TEST_F(tTesselPrimitives, AThreadThatStaysBusyTimesOut)
{
    tStatus2 status;
    write(0, status);
    bus.busyLooks = 0xFFFFFFFF;
    moduleStatus.waitUntilSettled(status);
    EXPECT_EQ(status.getCode(), -200221);
}

TEST_F(tTesselPrimitives, RefusesWhatATesselDeviceDoesNotDo)
{
    tStatus2 restart;
    moduleStatus.restartSettleTimer(restart);
    EXPECT_EQ(restart.getCode(), -223100);
    tStatus2 set;
    immediate.setImmediateExecuteTime(1000000, 5, set);
    EXPECT_EQ(set.getCode(), -223100);
    tStatus2 clear;
    immediate.clearImmediateExecuteTime(clear);
    EXPECT_EQ(clear.getCode(), -223100);
    EXPECT_EQ(immediate.hasImmediateExecuteTime(clear), 0u);
    // A card type without capabilities: the words are written, the window is not extended.
    bus.productID = 1;
    tStatus2 unknown;
    write(10, unknown);
    EXPECT_EQ(unknown.getCode(), -223100);
    EXPECT_EQ(bus.written, 1u);
}

// A wait-for-settle write adds only its words' time.
TEST_F(tTesselPrimitives, AWaitForSettleWriteAddsNoSettleTime)
{
    tStatus2 status;
    bus.wordTime = 40;
    nQVKOR100::tCommandList words;
    words.pushBack(0x0C000000);
    immediate.setWFSCommand(words, status);
    EXPECT_NEAR(static_cast<double>(moduleStatus.remainingWindow(status)), 40, 3);
}

}  // namespace

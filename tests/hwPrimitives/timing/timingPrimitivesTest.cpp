// The timing primitives' register values: what each writes for the device's timing values, what an
// unset value leaves alone, and the values no register field takes.
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "registers/tHWStorageWithSimulation.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nQVTest::makeStorage;

constexpr u32 kNotSet = tTimingInfo::kNotSet;

struct tValues {
    u32 close = kNotSet;
    u32 advanceDelay = kNotSet;
    u32 pulseWidth = kNotSet;
    u32 scanDelay = kNotSet;
    u32 filter = kNotSet;
};

tTimingInfo timingOf(const tValues& v)
{
    tTimingInfo timing;
    tStatus2 status;
    timing.setCloseSettlingTime(v.close, status);
    timing.setAdvCompleteDelay(v.advanceDelay, status);
    timing.setAdvCompletePulseWidth(v.pulseWidth, status);
    timing.setScanConDelay(v.scanDelay, status);
    timing.isDigitalEdgeDigitalFilterEnabled(v.filter, status);
    return timing;
}

// A register that counts what reaches it.
class tRegister {
public:
    explicit tRegister(u32 width = 32) : storage(width, iHWStorage::kReadWrite, iHWStorage::kNotVolatile, made) { }
    u32 value()
    {
        tStatus2 status;
        return storage.get32(0, storage.getLength(status), status);
    }
    tStatus2 made;
    tHWStorageWithSimulation storage;
};

TEST(PXIA1TimingPrimitive, ProgramsOneDelayInItsRange)
{
    nQVTest::tLeakCheck leaks;
    struct tCase {
        tValues values;
        u32 range;
        u32 count;
        i32 code;
    };
    const tCase cases[] = {
        {{.close = 2047, .scanDelay = 0}, 0, 16376, 0}, {{.close = 2048, .scanDelay = 0}, 1, 1024, 0},
        {{.close = 32766, .scanDelay = 0}, 1, 16383, 0}, {{.close = 32767, .scanDelay = 0}, 2, 2047, 0},
        {{.close = 1048512, .scanDelay = 0}, 3, 16383, 0},
        {{.close = 1048513, .scanDelay = 0}, 0, 0, kStatusDelayTooLong},
        {{.close = 500, .scanDelay = 0}, 0, 4000, 0},  // no scan delay, no advance delay: the settling time
        {{.close = 500, .scanDelay = 800}, 0, 6400, 0},  // the larger of scan delay and settling time
        {{.close = 500, .advanceDelay = 900}, 0, 7200, 0},  // an advance delay above the settling time
        {{.close = 900, .advanceDelay = 500}, 0, 7200, 0},
        {{.close = 500, .advanceDelay = 900, .scanDelay = 0}, 0, 7200, 0},  // a scan delay of 0 counts as none
        {{}, 0, 0, kStatusDelayTooLong},  // nothing set: 0xFFFFFFFF microseconds
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.count);
        tRegister reg(16);
        tPXIA1TimingPrimitive primitive(timingOf(c.values), &reg.storage);
        EXPECT_EQ(reg.value(), 0u);  // nothing before applyTiming
        tStatus2 status;
        primitive.applyTiming(status);
        EXPECT_EQ(status.getCode(), c.code);
        EXPECT_EQ(reg.value(), c.range << 14 | c.count);
    }
}

TEST(VOLXA2TimingPrimitive, WritesTheCodeOfAKnownScanDelay)
{
    nQVTest::tLeakCheck leaks;
    struct tCase {
        u32 scanDelay;
        u32 code;
        bool written;
    };
    for (tCase c : {tCase{1, 1, true}, tCase{205, 6, true}, tCase{1600000, 15, true}, tCase{5, 0, true},
             tCase{0, 0, true}, tCase{kNotSet, 0, false}}) {
        SCOPED_TRACE(c.scanDelay);
        tRegister reg;
        tStatus2 status;
        reg.storage.set32(0, 32, 0xA0, status);
        reg.storage.flush(status);
        tVOLXA2TimingPrimitive primitive(timingOf({.scanDelay = c.scanDelay}), &reg.storage, status);
        EXPECT_EQ(reg.value(), c.written ? 0xA0 | c.code : 0xA0u);
        EXPECT_EQ(reg.storage.isModified(), 0u);  // flushed
        EXPECT_EQ(status.getCode(), 0);
    }
}

// The CA1/CA2 and CA3 primitives over a modelled module: the values reach the module at construction.
TEST(CATimingPrimitive, WritesPulseDelayTimingModeAndSettlingDelay)
{
    nQVTest::tLeakCheck leaks;
    nQVHost::tLoggedRegisters registers;
    nQVTest::tPXIBench bench(registers, 32);
    tPXIHWStorageFactory factory;
    tStatus2 status;
    factory.initialize(0, bench.device(), status);
    auto pulse = makeStorage(factory, 42, iHWStorage::kWriteOnly);
    auto delay = makeStorage(factory, 43, iHWStorage::kWriteOnly);
    auto mode = makeStorage(factory, 61, iHWStorage::kWriteOnly);
    auto settling = makeStorage(factory, 68, iHWStorage::kReadWrite);
    tTimingModeBitField timingMode(mode.get(), status);
    EXPECT_EQ(registers.writesTo(61), std::vector<u32>{0});

    tCA3TimingPrimitive ca3(timingOf({.close = 1500, .advanceDelay = 0x123456, .pulseWidth = 9, .filter = 0}),
        pulse.get(), delay.get(), &timingMode, settling.get(), status);
    EXPECT_EQ(registers.writesTo(43), std::vector<u32>{0x123456});
    EXPECT_EQ(registers.writesTo(42), std::vector<u32>{10});
    EXPECT_EQ(registers.writesTo(61), (std::vector<u32>{0, 1u << 26}));  // the filter is off
    EXPECT_EQ(registers.writesTo(68), std::vector<u32>{1500});
    EXPECT_EQ(status.getCode(), 0);

    registers.clearLog();
    ca3.setTimingInfo(timingOf({}));  // nothing set: only the timing mode bit, now clear
    EXPECT_TRUE(registers.log().empty());
    ca3.applyTiming(status);
    EXPECT_EQ(registers.writesTo(61), std::vector<u32>{0});
    EXPECT_EQ(registers.writesTo(42).size() + registers.writesTo(43).size() + registers.writesTo(68).size(), 0u);

    tTimingModeBitField without(nullptr, status);  // a module without register 61
    struct tCase {
        u32 width;
        i32 code;
    };
    // Written one more than the width: 63 becomes 64, and the largest width must not wrap to unset.
    for (tCase c : {tCase{62, 0}, tCase{63, kStatusFieldOverflow}, tCase{kNotSet - 1, kStatusFieldOverflow}}) {
        SCOPED_TRACE(c.width);
        registers.clearLog();
        tStatus2 own;
        tCA1And2TimingPrimitive ca2(timingOf({.pulseWidth = c.width}), pulse.get(), delay.get(), &without, own);
        EXPECT_EQ(own.getCode(), c.code);
        EXPECT_EQ(registers.writesTo(42), c.code == 0 ? std::vector<u32>{63} : std::vector<u32>{});
    }
    EXPECT_EQ(without.value(), 0u);
}

}  // namespace

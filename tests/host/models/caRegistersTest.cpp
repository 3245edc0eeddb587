// The CA register model on its own: what a module does with words that no driver should send, and
// the hardware-side bookkeeping that the driver tests rely on.
#include "host/models/tCARegisters.h"
#include "tests/support/hardwareBench.h"

#include <gtest/gtest.h>

namespace {

using nQVHost::tCAArchitecture;
using nQVHost::tCARegisters;

TEST(CARegisters, ACA3QueueCountsDrainsAndRecordsAnOverrun)
{
    nQVTest::tVirtualClock clock;
    tCARegisters registers(tCAArchitecture::kCA3, false);
    registers.settleTime = 100000;  // nothing drains while the queue fills
    for (u32 i = 0; i < 128; ++i) registers.write(tCARegisters::kCommand, 0x0000FFFF);  // leaves every relay
    EXPECT_EQ(registers.overruns, 1u);
    EXPECT_EQ(registers.read(tCARegisters::kQueueCount) & 0x7F, 127u);
    EXPECT_EQ(registers.read(tCARegisters::kStatus) & 1, 1u);
    nQVVEK100::nTest::advanceVirtualClock(127 * (registers.wordTime + registers.settleTime) * 1000);
    EXPECT_EQ(registers.read(tCARegisters::kQueueCount), 0u);
    EXPECT_EQ(registers.read(tCARegisters::kStatus), 0x0C0022B0u);  // idle, alive, able to measure
}

TEST(CARegisters, CountsEveryChangeOfAContactAndReportsBanks)
{
    nQVTest::tVirtualClock clock;
    struct tCase {
        tCAArchitecture architecture;
        std::vector<u32> words;  // close relay 9, open it, close it
    };
    for (const tCase& c : {tCase{tCAArchitecture::kCA2, {0x0001FFF7, 0x0001FFF3, 0x0001FFF7}},
             tCase{tCAArchitecture::kCA1, {0x01000004, 0x01000008, 0x01000004}}}) {
        tCARegisters registers(c.architecture, false);
        for (u32 word : c.words) registers.write(tCARegisters::kCommand, word);
        EXPECT_TRUE(registers.isClosed(9));
        EXPECT_EQ(registers.counter(9), 3u);
        EXPECT_EQ(registers.counter(8), 0u);
        EXPECT_EQ(registers.overlaps, 2u);  // written back to back, while the module was busy
    }
    tCARegisters ca2(tCAArchitecture::kCA2, false);
    ca2.setContact(9, true);
    ca2.write(tCARegisters::kReadBackSelect, 1);
    EXPECT_EQ(ca2.read(tCARegisters::kReadBackData), 0x49248Au);  // code 1 for relay 9, 2 for the open ones
}

}  // namespace

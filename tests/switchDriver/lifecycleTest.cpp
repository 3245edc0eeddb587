#include "tests/switchDriver/driverFixture.h"

#include "registry/registries.h"

namespace {

using namespace nQVTest;
using nQVHost::tText;
using nQVTESK100::tStatus2;

TEST_F(DriverTest, ConfigureLoadsRegistersAndConnectsEndToEnd)
{
    tCreatedDriver driver = tDriverBench::createDriver();
    tStatus2 status;
    driver->configure(tDriverBench::configuration(), topology, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(bench.control().log, (tCallLog{"initialize hardware 1", "create primitives 7"}));
    EXPECT_NE(nQVKOR100::switchStateRegistry().peek(kDriverGUID), nullptr);

    bench.control().log.clear();
    driver->connect(u"r0", u"c1", status);
    ASSERT_EQ(status.getCode(), 0);
    // The loaded state is not known to be in the hardware: it is driven first.
    EXPECT_EQ(writes(bench.control().log), (std::vector<std::string>{write({kResetWord}), write({kCloseWord | relay(u"kr0c1")})}));
    auto positions = driver->relayStates({u"kr0c1", u"kr1c1"}, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(positions, (std::vector<nQVHost::tRelayPosition>{{u"kr0c1", nQVHost::kRelayClosed, 0},
                             {u"kr1c1", nQVHost::kRelayOpen, 0}}));
}

}  // namespace

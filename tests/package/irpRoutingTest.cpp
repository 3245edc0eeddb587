#include "package/exports.h"
#include "platform/vek/devicesControl.h"
#include "platform/vek/moduleControl.h"
#include "tests/support/children.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nKernel;
using nQVVEK100::nTest::tDispatched;

struct tRoute {
    u8 major;
    u8 minor;
    const char* routine;
    tNtStatus expected = kNtSuccess;
};

class IrpRouting : public ::testing::Test {
protected:
    IrpRouting() { nQVVEK100::nTest::clearDispatched(); }

    nQVTest::tLeakCheck leaks;
    nQVTest::tDeviceTree tree;
};

TEST_F(IrpRouting, PassesThePlatformDevicesIrpsToThePlatform)
{
    for (tRoute route : {tRoute{kIrpCreate, 0, "dispatch"}, tRoute{kIrpClose, 0, "dispatch"},
             tRoute{kIrpCleanup, 0, "dispatch"}, tRoute{kIrpDeviceControl, 0, "dispatch"},
             tRoute{kIrpInternalDeviceControl, 0, "dispatch"}, tRoute{kIrpPower, kPowerQueryPower, "power"},
             tRoute{kIrpSystemControl, 0, "systemControl", kNtNotSupported},
             tRoute{kIrpPnp, kPnpQueryStopDevice, "pnp"}}) {
        nQVVEK100::nTest::clearDispatched();
        tIoStatus result = nQVHost::sendRequest(tree.parent.device(), route.major, route.minor);
        EXPECT_EQ(result.status, route.expected) << int(route.major);
        std::vector<tDispatched> dispatched = nQVVEK100::nTest::dispatched();
        ASSERT_EQ(dispatched.size(), 1u) << int(route.major);
        EXPECT_EQ(dispatched[0].routine, route.routine);
        EXPECT_EQ(dispatched[0].majorFunction, route.major);
    }
}

TEST_F(IrpRouting, CallsTheModuleMainForCreateAndCleanup)
{
    nQVVEK100::nTest::clearLogs();
    nQVHost::sendRequest(tree.parent.device(), kIrpCreate);
    nQVHost::sendRequest(tree.parent.device(), kIrpClose);
    nQVHost::sendRequest(tree.parent.device(), kIrpCleanup);
    std::vector<i32> events;
    for (const auto& event : nQVVEK100::nTest::packageEvents()) events.push_back(event.event);
    EXPECT_EQ(events, (std::vector<i32>{2, 3}));
    EXPECT_TRUE(nQVVEK100::nTest::loggedEvents().empty());
}

TEST_F(IrpRouting, LeavesAnUnknownMajorFunctionUncompleted)
{
    tIrp* irp = buildSynchronousRequest(kIrpRead, nullptr, nullptr);
    EXPECT_EQ(pkgWDMWrapperHandleIrp(tree.parent.device(), irp), kNtUnsuccessful);
    EXPECT_FALSE(irp->completed);
    EXPECT_TRUE(nQVVEK100::nTest::dispatched().empty());
    freeIrp(irp);
}

TEST_F(IrpRouting, KeepsAChildListFromStartToRemoval)
{
    EXPECT_NE(tree.parent.childList(), nullptr);
    tDeviceObject* device = tree.parent.device();
    tree.parent.remove();
    EXPECT_EQ(pkgWDMWrapperGetChildList(device), nullptr);
}

TEST_F(IrpRouting, FailsAStartWhenTheListCannotBeMade)
{
    nKernel::tRootBus bus;
    nKernel::tPnpManager pnp;
    nQVHost::tPlatformDevice parent(nQVTest::testModule(), pnp, bus);
    nQVVEK100::nTest::failAllocation(2);  // the start IRP, then the list
    EXPECT_EQ(parent.start(), kNtInsufficientResources);
    nQVVEK100::nTest::failAllocation(0);
    EXPECT_EQ(parent.childList(), nullptr);
}

}  // namespace

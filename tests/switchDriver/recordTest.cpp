// The relay record and the module, on each family's modelled module: after a request that failed
// on the way to the module, the record is what the module holds, or the driver says that it is not
// (its failed-command flag, or a hardware state it no longer knows) and puts the module right.
#include "host/topology/tSwitchStateImage.h"
#include "status/codes.h"
#include "switchDriver/controlCodes.h"
#include "tests/faults/hardwareFaults.h"
#include "tests/support/leakCheck.h"
#include "tests/switchDriver/driverLives.h"

#include <string_view>

namespace {

using namespace nQVTest;
using nQVHost::tRelayRequest;
using nQVHost::tText;
using nQVTESK100::tStatus2;
namespace nType = nQVHost::nActionType;

// The families whose lists wait on the module. The K2X modules have no status to wait on: their
// writes go out at once.
std::vector<const tDriverRow*> families()
{
    std::vector<const tDriverRow*> rows;
    for (const tDriverRow& row : kRows)
        if (row.model != tModel::kK2X && row.model != tModel::kK23) rows.push_back(&row);
    return rows;
}

const tDriverRow& rowOf(std::string_view className)
{
    return *std::find_if(std::begin(kRows), std::end(kRows),
        [&](const tDriverRow& row) { return std::string_view(row.className) == className; });
}

// A driver configured on its row's module, with a relay of a second bank besides the multiplexer
// (of the first bank on the K53, whose module has eight relays).
struct tConfigured {
    explicit tConfigured(const tDriverRow& family) : tConfigured(family, topologyOf(family)) { }
    tConfigured(const tDriverRow& family, nQVHost::tTopology device)
        : row(family), placed(family), driver(family.className), topology(std::move(device))
    {
        nQVGARN210::nTest::resetRouting();
        nQVSARP_1_4::nTest::resetInterconnect();
        secondRelay = row.model == tModel::kK53 ? 5 : 9;
        topology.relay(u"kb", secondRelay);
        tStatus2 status;
        driver.requests->initialize(kModelledDriverGUID, placed.module->deviceID(), status);
        driver.requests->configure(configurationOf(row, false), topology, status);
        EXPECT_EQ(status.getCode(), 0) << row.className << ": configure";
    }
    nQVHost::tDriverRequests& requests() { return *driver.requests; }
    bool closed(u32 relay)
    {
        nQVVEK100::nTest::advanceVirtualClock(10'000'000);  // a CA3 works through its queue meanwhile
        return placed.isClosed(row, relay);
    }
    // The record's relays k1 and kb against the module's.
    void expectRecordIsTheModule(const std::string& when)
    {
        tStatus2 status;
        auto positions = requests().relayStates({u"k1", u"kb"}, status);
        ASSERT_EQ(status.getCode(), 0) << when;
        EXPECT_EQ(positions.at(0).position == nQVHost::kRelayClosed, closed(1)) << when << ": k1";
        EXPECT_EQ(positions.at(1).position == nQVHost::kRelayClosed, closed(secondRelay)) << when << ": kb";
    }
    // What the driver says of its record: that it asks for a reset, or that it no longer knows the
    // hardware state (the next request drives the module to the record), or neither.
    enum class tSays { kAsksForAReset, kHardwareUnknown, kRecordIsTheModule };
    tSays says()
    {
        tStatus2 asked;
        requests().topologyAndPaths(0, asked);
        if (asked.getCode() == nQVKOR100::kStatusPreviousCommandFailed) return tSays::kAsksForAReset;
        tStatus2 status;
        bool valid = nQVHost::decode(requests().switchState(status)).hardwareStateValid != 0;
        EXPECT_EQ(status.getCode(), 0);
        return valid ? tSays::kRecordIsTheModule : tSays::kHardwareUnknown;
    }

    const tDriverRow& row;
    tRowModule placed;
    nQVHost::tNamedDriver driver;
    nQVHost::tTopology topology;
    u32 secondRelay = 0;
};

class RecordAndModule : public ::testing::TestWithParam<const tDriverRow*> {
protected:
    tRegistriesWarm warm;
    tSweepClock coarse;
};

// The module stays busy, or reads all ones, from the n-th register access of a request on, for
// every n the request makes: a list cut short must not leave a record that says the relays moved.
TEST_P(RecordAndModule, AListThatStopsPartWayIsKnownAndPutRight)
{
    struct tRequest {
        const char* what;
        std::function<void(nQVHost::tDriverRequests&, tStatus2&)> send;
    };
    const std::vector<tRelayRequest> closeBoth = {
        {.type = nType::kCloseRelay, .relay = u"k1"}, {.type = nType::kCloseRelay, .relay = u"kb"}};
    const tRequest requests[] = {
        {"relay actions", [&](auto& driver, tStatus2& status) { driver.executeRelayActions(closeBoth, status); }},
        {"connect", [](auto& driver, tStatus2& status) { driver.connect(u"com", u"ch1", status); }},
        {"settled relay actions", [&](auto& driver, tStatus2& status) { driver.executeSettled(closeBoth, status); }},
    };
    u32 failed = 0;
    for (const tHardwareFault& fault : kHardwareFaults)
        for (const tRequest& request : requests) {
            for (u64 n = 1;; ++n) {
                std::string where = std::string(request.what) + ", " + fault.what + " from access " + std::to_string(n);
                tLeakCheck leaks;
                tConfigured device(*GetParam());
                nQVHost::tLoggedRegisters& module = device.placed.registers();
                module.faultsFromAccess(module.accesses() + n, fault.faults);
                u64 lostBefore = module.lostWrites();
                tStatus2 status;
                request.send(device.requests(), status);
                module.faultsFromAccess(0, {});
                module.faults = {};
                bool lost = module.lostWrites() != lostBefore;
                if (status.isNotFatal() && !lost) break;
                where += ", answered " + std::to_string(status.getCode());
                tConfigured::tSays says = device.says();
                // A word that an absent module swallowed, with no look at the module after it but a
                // settle wait, is beyond any driver.
                bool unseen = status.isNotFatal() || status.getCode() == nQVKOR100::kStatusTimeout;
                if (lost && unseen && says == tConfigured::tSays::kRecordIsTheModule) continue;
                ++failed;
                if (says == tConfigured::tSays::kAsksForAReset) {
                    tStatus2 reset;
                    device.requests().resetSwitch(reset);
                    EXPECT_EQ(reset.getCode(), 0) << where << ": the reset";
                }
                // A hardware state that is not known is driven by the next request, this one.
                device.expectRecordIsTheModule(where + ", " + std::to_string(static_cast<int>(says)));
                if (::testing::Test::HasFailure()) return;
            }
        }
    EXPECT_GT(failed, 0u);
}

// What simulation recorded never reached the module; the first request after it drives it there.
TEST_P(RecordAndModule, LeavingSimulationDrivesTheModuleToTheRecordAtTheNextRequest)
{
    tLeakCheck leaks;
    tConfigured device(*GetParam());
    tStatus2 status;
    device.requests().setU32(nQVKOR100::kControlSetSimulationMode, 1, status);
    device.requests().connect(u"com", u"ch1", status);
    device.requests().setU32(nQVKOR100::kControlSetSimulationMode, 0, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_FALSE(device.closed(1));
    device.requests().executeRelayActions({{.type = nType::kCloseRelay, .relay = u"kb"}}, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(device.closed(1));
    EXPECT_TRUE(device.closed(device.secondRelay));
}

class CA2Record : public ::testing::Test {
protected:
    const tDriverRow& row = rowOf("nQVKOR100::tCA2DriverPXI");
    tRegistriesWarm warm;
    tLeakCheck leaks;
};

// Relay 1024 lies beyond the bank field, so that no reset of this topology can be encoded: the
// reload puts the record back to the loaded state while the module keeps k1 closed.
TEST_F(CA2Record, AReloadWhoseResetFailsAsksForAReset)
{
    nQVHost::tTopology withFar = topologyOf(row);
    withFar.relay(u"kfar", 1024);
    tConfigured device(row, withFar);
    tStatus2 status;
    device.requests().connect(u"com", u"ch1", status);
    ASSERT_EQ(status.getCode(), 0);
    ASSERT_TRUE(device.closed(1));

    device.requests().reload(configurationOf(row, false), device.topology, status);
    EXPECT_EQ(status.getCode(), nQVKOR100::kStatusInvalidArgument);
    EXPECT_TRUE(device.closed(1)) << "nothing reached the module";
    tStatus2 next;
    device.requests().connect(u"com", u"ch2", next);
    EXPECT_EQ(next.getCode(), nQVKOR100::kStatusPreviousCommandFailed);
    EXPECT_FALSE(device.closed(2)) << "ch1 and ch2 joined at com";
}

INSTANTIATE_TEST_SUITE_P(, RecordAndModule, ::testing::ValuesIn(families()), [](const auto& test) {
    std::string name = test.param->className;
    return name.substr(name.rfind(':') + 1);
});

}  // namespace

// A Tessel device's analog-bus reservation: what it refuses on its own, what it hands through the
// device bus to the pool of the device's carrier, and routes of devices on two linked carriers that
// share lines, or are refused them with the lines that block them.
#include "carrier/analogBus/tTesselAnalogBusReservation.h"
#include "tests/carrier/analogBus/analogBusFixtures.h"
#include "tests/pathManager/pathFixtures.h"
#include "tests/support/leakCheck.h"

#include <algorithm>
#include <iterator>

namespace {

using namespace nQVKOR100;
using namespace nQVTESSEL100;
using namespace nQVTest;
using tMode = tReservationMode;

TEST(TesselAnalogBusReservation, RefusesEverythingUntilItIsBound)
{
    tTesselAnalogBusReservation reservation;
    tStatus2 status;
    EXPECT_EQ(reservation.isLockNeeded(status), 0u);
    EXPECT_EQ(status.getCode(), kStatusNoDeviceBus);
    u32 answer = 0;
    for (auto operation : {+[](tTesselAnalogBusReservation&r, tStatus2&s) { r.lock(s); },
             +[](tTesselAnalogBusReservation&r, tStatus2&s) { r.unlock(s); },
             +[](tTesselAnalogBusReservation&r, tStatus2&s) { r.reserveLine(0, tMode::kExclusive, s); },
             +[](tTesselAnalogBusReservation&r, tStatus2&s) { r.unreserveLine(0, s); },
             +[](tTesselAnalogBusReservation&r, tStatus2&s) { r.releaseAllLines(s); }})
        EXPECT_EQ(codeOf([&](tStatus2& s) { operation(reservation, s); }), kStatusNoDeviceBus);
    EXPECT_EQ(codeOf([&](tStatus2& s) { answer = reservation.getLineConflict(0, tMode::kExclusive, s); }),
        kStatusNoDeviceBus);
    EXPECT_EQ(answer, 0xFFFFFFFFu);
}

// One carrier, one device on it.
struct tOneDevice {
    tOneDevice()
    {
        EXPECT_EQ(x.start(manager), 0);
        tStatus2 status;
        reservation.setBus(bus, status);
        EXPECT_EQ(status.getCode(), 0);
    }
    tAnalogBussesManager manager;
    tCarrier x{1, 0, 0};
    tDeviceBus bus{manager, 1, kA};
    tTesselAnalogBusReservation reservation;
};

TEST(TesselAnalogBusReservation, IsBoundToOneBusAtATime)
{
    tOneDevice d;
    tDeviceBus other(d.manager, 1, kB);
    EXPECT_EQ(codeOf([&](tStatus2& s) { d.reservation.setBus(other, s); }), kStatusInvalidArgument);
    tStatus2 status;
    EXPECT_EQ(d.reservation.isLockNeeded(status), 1u);
    d.reservation.lock(status);
    d.reservation.unlock(status);
    EXPECT_EQ(d.bus.log, (std::vector<std::string>{"acquire", "release"}));
    EXPECT_TRUE(other.log.empty());

    // A reload binds the new bus after unbinding the old one.
    d.reservation.unbind();
    EXPECT_EQ(codeOf([&](tStatus2& s) { d.reservation.lock(s); }), kStatusNoDeviceBus);
    d.reservation.setBus(other, status);
    d.reservation.lock(status);
    d.reservation.unlock(status);
    EXPECT_EQ(other.log, (std::vector<std::string>{"acquire", "release"}));
    EXPECT_EQ(status.getCode(), 0);
}

TEST(TesselAnalogBusReservation, RefusesModesOutsideOneToThreeWithoutAskingTheBus)
{
    tOneDevice d;
    for (u32 mode : {0u, 4u}) {
        EXPECT_EQ(codeOf([&](tStatus2& s) { d.reservation.reserveLine(0, tMode(mode), s); }), kStatusInvalidArgument);
        u32 answer = 0;
        EXPECT_EQ(codeOf([&](tStatus2& s) { answer = d.reservation.getLineConflict(0, tMode(mode), s); }),
            kStatusInvalidArgument);
        EXPECT_EQ(answer, 0xFFFFFFFFu);
    }
    EXPECT_TRUE(d.bus.log.empty());
}

TEST(TesselAnalogBusReservation, WorksOnLinesOnlyInsideItsLock)
{
    tOneDevice d;
    EXPECT_EQ(
        codeOf([&](tStatus2& s) { d.reservation.getLineConflict(0, tMode::kExclusive, s); }), kStatusSessionNotHeld);
    tStatus2 status;
    d.reservation.lock(status);
    EXPECT_EQ(codeOf([&](tStatus2& s) { d.reservation.lock(s); }), kStatusSessionHeldAlready);
    EXPECT_EQ(codeOf([&](tStatus2& s) { d.reservation.reserveLine(20, tMode::kExclusive, s); }), kStatusLineOutOfRange);
    d.reservation.unlock(status);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(TesselAnalogBusReservation, ReleasingAllLinesFreesTheDevicesLinesAndNoOneElses)
{
    tOneDevice d;
    tDeviceBus otherBus(d.manager, 1, kB);
    tTesselAnalogBusReservation other;
    tStatus2 status;
    other.setBus(otherBus, status);
    other.lock(status);
    other.reserveLine(9, tMode::kSharedOneLine, status);
    other.unlock(status);

    d.reservation.lock(status);
    for (int i = 0; i < 3; ++i) d.reservation.reserveLine(2, tMode::kExclusive, status);
    d.reservation.reserveLine(9, tMode::kSharedOneLine, status);
    d.reservation.releaseAllLines(status);
    d.reservation.unlock(status);
    ASSERT_EQ(status.getCode(), 0);

    other.lock(status);
    EXPECT_EQ(other.getLineConflict(2, tMode::kExclusive, status), 0u);
    EXPECT_EQ(other.getLineConflict(9, tMode::kSharedTwoLines, status), 2u);  // its own share stays
    other.unlock(status);
    EXPECT_EQ(status.getCode(), 0);
}

// The cards: a matrix of one row and two columns whose relays use lines 5 and 6. With sharing, each
// hop claims its line in the one-line mode; when relay kr0c0 uses lines 5 and 7, its hop claims both
// in the two-line mode.
nQVHost::tTopology card(bool sharing, std::vector<u32> linesOfFirstRelay = {5})
{
    nQVHost::tTopology device;
    nQVHost::tMatrixNames m = device.matrix({.rows = 1, .columns = 2, .columnLines = {5, 6}});
    device.reserveForRouting(m.rows);
    device.relay(u"kr0c0").lines(std::move(linesOfFirstRelay));
    for (auto [channel, relay] : {std::pair{u"c0", u"kr0c0"}, {u"c1", u"kr0c1"}}) {
        device.channel(channel).relays({relay});
        if (sharing) device.channel(channel).sharingCapable().analogBusSharing();
    }
    return device;
}

// A Tessel device: its switch state, its bus to the carrier, and the reservation bound to that bus.
struct tCard {
    tCard(const nQVHost::tTopology& topology, tAnalogBussesManager& manager, u16 carrier, const tOwner& guid)
        : state(loadSwitchState(topology, status)), bus(manager, carrier, guid)
    {
        reservation.setBus(bus, status);
        EXPECT_EQ(status.getCode(), 0);
    }
    i32 run(const tTerminalAction& action)
    {
        status.clear();
        relayActions.clear();
        tTerminalActions list = requests({action});
        tPathManager::getRelayActions(list, relayActions, *state, reservation, status);
        return status.getCode();
    }

    tStatus2 status;
    tSwitchStatePtr state;
    tDeviceBus bus;
    tTesselAnalogBusReservation reservation;
    tRelayActions relayActions;
};

// X's second link meets Y's first: one pool.
struct tLinkedCarriers {
    tLinkedCarriers()
    {
        EXPECT_EQ(x.start(manager), 0);
        EXPECT_EQ(y.start(manager), 0);
        tStatus2 status;
        EXPECT_EQ(manager.isPoolUsable(1, status), 1u);
    }
    tAnalogBussesManager manager;
    tCarrier x{1, 0, 1};
    tCarrier y{2, 1, 0, 1, kNone};
};

TEST(TesselAnalogBusReservation, DevicesOfLinkedCarriersShareLinesOrAreToldWhichLinesBlockThem)
{
    tLeakCheck leaks;
    tLinkedCarriers carriers;
    tCard sharing(card(true), carriers.manager, 1, kA);
    tCard alsoSharing(card(true), carriers.manager, 2, kB);
    tCard twoLines(card(true, {5, 7}), carriers.manager, 2, kC);
    tCard exclusive(card(false), carriers.manager, 2, owner(0xD));

    ASSERT_EQ(sharing.run(connect(u"c0", u"c1")), 0);
    const std::vector<std::string>& log = sharing.bus.log;
    EXPECT_EQ(log.front(), "acquire");
    EXPECT_EQ(log.back(), "release");
    std::vector<std::string> reserved;
    std::copy_if(log.begin(), log.end(), std::back_inserter(reserved), [](auto& c) { return c.starts_with("res"); });
    EXPECT_EQ(reserved, (std::vector<std::string>{"reserve 5 mode 2", "reserve 6 mode 2"}));
    EXPECT_EQ(alsoSharing.run(connect(u"c0", u"c1")), 0);

    EXPECT_EQ(twoLines.run(connect(u"c0", u"c1")), kStatusLineModeConflict);
    EXPECT_EQ(reportedTexts(twoLines.status, nUsage::kChannel), (std::vector<tText>{u"c0"}));
    EXPECT_EQ(reportedValues(twoLines.status, nUsage::kAnalogBusLine), (std::vector<u32>{5}));

    EXPECT_EQ(exclusive.run(connect(u"c0", u"c1")), kStatusLineExclusive);
    EXPECT_EQ(reportedTexts(exclusive.status, nUsage::kChannel), (std::vector<tText>{u"c0"}));
    EXPECT_EQ(reportedValues(exclusive.status, nUsage::kAnalogBusLine), (std::vector<u32>{5}));

    // The lines come free when the last sharer lets go; then an exclusive claim blocks the sharers.
    ASSERT_EQ(sharing.run(disconnect(u"c0", u"c1")), 0);
    EXPECT_EQ(exclusive.run(connect(u"c0", u"c1")), kStatusLineExclusive);
    ASSERT_EQ(alsoSharing.run(disconnect(u"c0", u"c1")), 0);
    ASSERT_EQ(exclusive.run(connect(u"c0", u"c1")), 0);
    EXPECT_EQ(sharing.run(connect(u"c0", u"c1")), kStatusLineExclusive);
    EXPECT_EQ(reportedValues(sharing.status, nUsage::kAnalogBusLine), (std::vector<u32>{5}));
    EXPECT_EQ(twoLines.run(connect(u"c0", u"c1")), kStatusLineExclusive);
}

// The driver's reset gives back every line of its device in one call.
TEST(TesselAnalogBusReservation, AResetGivesTheLinesOfItsDeviceBack)
{
    tLinkedCarriers carriers;
    tCard first(card(false), carriers.manager, 1, kA);
    tCard second(card(false), carriers.manager, 2, kB);
    ASSERT_EQ(first.run(connect(u"c0", u"c1")), 0);
    EXPECT_EQ(second.run(connect(u"c0", u"c1")), kStatusLineExclusive);
    tStatus2 status;
    ASSERT_EQ(first.reservation.isLockNeeded(status), 1u);
    first.reservation.lock(status);
    first.reservation.releaseAllLines(status);
    first.reservation.unlock(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(second.run(connect(u"c0", u"c1")), 0);
}

}  // namespace

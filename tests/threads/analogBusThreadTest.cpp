// Devices on linked carriers competing for analog-bus lines while one of the carriers stops and
// starts again and again: first on the manager with carriers as it sees them, then through the
// requests of two carrier drivers.
#include "tests/carrier/analogBus/analogBusFixtures.h"
#include "tests/support/carrierDriverBench.h"
#include "tests/support/leakCheck.h"

#include "status/codes.h"

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace nQVKOR100;
using namespace nQVTESSEL100;
using namespace nQVTest;
using tMode = tReservationMode;

constexpr u32 kTrackedLines = 4;
constexpr u32 kSharedLines[] = {4, 5};
constexpr u32 kTurns = 300;
constexpr u16 kX = 1, kY = 2, kZ = 3;
constexpr u8 kNobody = 0;

// Three carriers in a row share one pool: X and Y stay, Z at the end leaves and rejoins. Devices on
// X and Y claim and give back lines 0 to 3 exclusively; the test keeps its own table of who holds
// which, changed only inside the pool's session, so a claim must succeed exactly when the table says
// the line is free. A device on Z shares lines 4 and 5 and gives back what it holds at the end of
// each session; its session is dropped whenever Z leaves.
//
// The carriers and who holds the tracked lines (by owner byte), as the devices see them.
struct tLinkedCarriers {
    tAnalogBussesManager manager;  // declared first: the carriers leave it before it goes
    tCarrier x{kX, 0, 1};
    tCarrier y{kY, 1, 1, kX, kNone};
    tCarrier z{kZ, 1, 0, kY, kNone};
    std::array<std::atomic<u8>, kTrackedLines> holder{};
};

// One turn of a device on X or Y: inside a session, a line it holds is given back, a line it does
// not is claimed. False when the pool answered otherwise than the table says it must; a pool that
// lost Z refuses everything and changes nothing.
bool trackedTurn(tLinkedCarriers& c, u16 carrier, u8 me, u32 turn)
{
    const tOwner owner = nQVTest::owner(me);
    const u32 line = (turn * 7 + me) % kTrackedLines;
    tStatus2 session;
    c.manager.acquirePoolSession(carrier, owner, session);
    if (session.isFatal()) return false;
    tStatus2 status;
    bool agrees = true;
    if (c.holder[line] == me) {
        c.manager.unreserveLine(carrier, owner, line, status);
        if (status.getCode() == 0) c.holder[line] = kNobody;
        agrees = status.getCode() == 0 || status.getCode() == kStatusPoolNotUsable;
    } else {
        bool free = c.holder[line] == kNobody;
        c.manager.reserveLine(carrier, owner, line, tMode::kExclusive, status);
        if (status.getCode() == 0) c.holder[line] = me;
        agrees = status.getCode() == (free ? 0 : kStatusLineExclusive) || status.getCode() == kStatusPoolNotUsable;
    }
    c.manager.releasePoolSession(carrier, owner, session);
    return agrees && session.getCode() == 0;
}

// One turn of the device on Z: it may find Z gone, or its session dropped, at any step.
void sharingTurn(tLinkedCarriers& c, u8 me)
{
    const tOwner owner = nQVTest::owner(me);
    tStatus2 status;
    c.manager.acquirePoolSession(kZ, owner, status);
    for (u32 line : kSharedLines) c.manager.reserveLine(kZ, owner, line, tMode::kSharedOneLine, status);
    runAlways(status, [&](tStatus2& own) { c.manager.releaseOwner(kZ, owner, own); });
    runAlways(status, [&](tStatus2& own) { c.manager.releasePoolSession(kZ, owner, own); });
}

TEST(AnalogBusOnThreads, DevicesClaimLinesOfLinkedCarriersWhileACarrierStopsAndStarts)
{
    tLeakCheck leaks;
    tLinkedCarriers c;
    ASSERT_EQ(c.x.start(c.manager), 0);
    ASSERT_EQ(c.y.start(c.manager), 0);
    ASSERT_EQ(c.z.start(c.manager), 0);

    // Z stops and starts as its carrier does: it leaves the manager and joins it again.
    std::atomic<bool> devicesDone{false};
    std::thread cycling([&] {
        while (!devicesDone) {
            c.z.stop();
            EXPECT_EQ(c.z.start(c.manager), 0);
        }
    });
    struct tDevice {
        u16 carrier;
        u8 me;
    };
    std::vector<u32> disagreements(3, 0);
    std::vector<std::thread> devices;
    const tDevice tracked[] = {{kX, 0xA}, {kY, 0xB}, {kX, 0xD}};
    for (u32 n = 0; n < 3; ++n)
        devices.emplace_back([&, n] {
            for (u32 turn = 0; turn < kTurns; ++turn)
                disagreements[n] += trackedTurn(c, tracked[n].carrier, tracked[n].me, turn) ? 0 : 1;
        });
    devices.emplace_back([&] {
        for (u32 turn = 0; turn < kTurns; ++turn) sharingTurn(c, 0xC);
    });
    for (std::thread& device : devices) device.join();
    devicesDone = true;
    cycling.join();
    EXPECT_EQ(disagreements, std::vector<u32>(3, 0));

    // With Z back every line can be given back, and then a newcomer can claim each of them.
    tStatus2 status;
    ASSERT_EQ(c.manager.isPoolUsable(kX, status), 1u);
    const tOwner newcomer = nQVTest::owner(0xE);
    // The sharing device's release may have found Z gone; it gives back what it still holds too.
    const tDevice all[] = {tracked[0], tracked[1], tracked[2], {kZ, 0xC}};
    for (const tDevice& device : all) {
        c.manager.acquirePoolSession(device.carrier, nQVTest::owner(device.me), status);
        c.manager.releaseOwner(device.carrier, nQVTest::owner(device.me), status);
        c.manager.releasePoolSession(device.carrier, nQVTest::owner(device.me), status);
    }
    c.manager.acquirePoolSession(kX, newcomer, status);
    for (u32 line = 0; line < kTrackedLines + std::size(kSharedLines); ++line)
        c.manager.reserveLine(kX, newcomer, line, tMode::kExclusive, status);
    c.manager.releaseOwner(kX, newcomer, status);
    c.manager.releasePoolSession(kX, newcomer, status);
    EXPECT_EQ(status.getCode(), 0);
}

// The device of each carrier driver claims line 5 and gives it back, over and over; every tenth turn
// the right carrier stops and starts again and gets its device back. Each carrier's requests come
// from one thread, as its callers must keep them apart. A device raises its flag only after its
// claim succeeded and lowers it before it gives the line back, so a raised flag means the line is
// held: two flags at once would be one exclusive line held twice.
TEST(AnalogBusOnThreads, TwoCarrierDriversCompeteForALineWhileOneStopsAndStarts)
{
    tCarrierCachesWarm warm;
    tLeakCheck leaks;
    tLinkedCarrierDrivers carriers;
    constexpr u32 kLine = 5, kCarrierTurns = 100, kGiveBackTries = 1000000;
    std::array<std::atomic<bool>, 2> holding{};
    std::array<u32, 2> claims{}, twice{};
    auto turn = [&](tCarrierDriverBench& carrier, u32 device, u32 me) {
        tStatus2 status;
        const u32 claim =
            carrier.answer(nQVTESSEL100::nCarrierControl::kReserveLine, tBytes().u32(device).u32(kLine).u32(1), status);
        if (status.getCode() != 0 || claim != 1) return;
        holding[me] = true;
        ++claims[me];
        twice[me] += holding[1 - me] ? 1 : 0;
        holding[me] = false;
        // While the right carrier is away the pool is unusable, and the line is given back after it returns.
        for (u32 tries = 0; tries < kGiveBackTries; ++tries) {
            status.clear();
            carrier.answer(
                nQVTESSEL100::nCarrierControl::kUnreserveLine, tBytes().u32(device).u32(kLine).u32(1), status);
            if (status.getCode() != kStatusPoolNotUsable) break;
            std::this_thread::yield();
        }
        EXPECT_EQ(status.getCode(), 0);
    };
    std::atomic<bool> rightDone{false};
    std::thread left([&] {
        for (u32 n = 0; n < kCarrierTurns || !rightDone; ++n) turn(carriers.left, 2, 0);
    });
    for (u32 n = 0; n < kCarrierTurns; ++n) {
        turn(carriers.right, 3, 1);
        if (n % 10 != 9) continue;
        tStatus2 status;
        carriers.right.stop(status);
        carriers.right.start(status);
        carriers.right.addDevice(tCarrierDriverBench::device({tCarrierDriverBench::card(3)}, 0xB0), status);
        EXPECT_EQ(status.getCode(), 0) << "turn " << n;
    }
    rightDone = true;
    left.join();
    EXPECT_EQ(twice, (std::array<u32, 2>{0, 0}));
    EXPECT_GT(claims[0], 0u);
    EXPECT_GT(claims[1], 0u);
}

}  // namespace

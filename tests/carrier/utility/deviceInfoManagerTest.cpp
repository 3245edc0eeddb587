/*
 * Exercises the registry that files device records under their lowest card slot and refuses a
 * record whose slots overlap a registered one. Small helpers build records from slot lists and
 * reduce maps to key vectors, so the checks compare plain numbers. A status goes through the
 * manager calls, and an error it already holds stops an add, which is why tests switch to a fresh
 * status or clear the old one after an expected failure. The last test lets allocations inside add
 * and remove fail point by point and checks that the registry keeps its earlier contents.
 */
#include "carrier/utility/tDeviceInfoManager.h"
#include "status/tStatus.h"
#include "tests/carrier/utility/recordStreams.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace nQVTESSEL100;
using nQVKOR100::kStatusCarrierRefused;
using nQVKOR100::kStatusNoSuchDevice;
using nQVKOR100::kStatusSlotInUse;

// Builds a record with one present card for each listed slot, keyed by that slot. The order of the
// list does not matter: device({4, 2}) compares equal to device({2, 4}).
tDeviceInfo device(std::initializer_list<u32> slots)
{
    tDeviceInfo info;
    for (u32 slot : slots) {
        tCardInfo card;
        card.slot = slot;
        card.present = 1;
        info.cards.map().insert(slot, card);
    }
    info.name = "matrix";
    return info;
}

// Keys come out in the map's own iteration order, which the tests below expect to be ascending.
std::vector<u32> keysOf(const tCardInfoMap& cards)
{
    std::vector<u32> keys;
    for (const auto& entry : cards.map()) keys.push_back(entry.key);
    return keys;
}

std::vector<u32> deviceIds(const tDeviceInfoManager& manager)
{
    std::vector<u32> ids;
    for (const auto& entry : manager.getDevices().map()) ids.push_back(entry.key);
    return ids;
}

TEST(DeviceInfoManager, RegistersADeviceUnderItsLowestSlotAndNeverTwoOnOneSlot)
{
    nQVTest::tLeakCheck leaks;
    tDeviceInfoManager manager;
    tStatus2 status;
    // Slots 4 and 2 give device id 2, so get(2) finds the record while get(4) does not, although
    // slot 4 is taken.
    manager.add(device({4, 2}), status);
    ASSERT_EQ(status.getCode(), 0);
    ASSERT_NE(manager.get(2, status), nullptr);
    EXPECT_EQ(*manager.get(2, status), device({2, 4}));
    EXPECT_EQ(manager.get(4, status), nullptr);
    EXPECT_EQ(status.getCode(), kStatusNoSuchDevice);

    // A slot of a registered device, the device again, or a record without cards: refused, and the
    // registry stays as it was.
    for (const tDeviceInfo& refused : {device({4}), device({2, 4}), device({1, 2}), device({})}) {
        // Each refusal gets its own status, so an error from one round cannot decide the next.
        tStatus2 own;
        manager.add(refused, own);
        // For {1, 2} the id would be the free number 1, yet slot 2 is taken and the whole record
        // is refused. Only the record without cards gets the other code.
        EXPECT_EQ(own.getCode(), refused.cards.map().empty() ? kStatusCarrierRefused : kStatusSlotInUse);
        EXPECT_EQ(deviceIds(manager), std::vector<u32>{2});
    }
    // The first status still holds kStatusNoSuchDevice from the lookup of 4.
    tStatus2 more;
    manager.add(device({3}), more);
    EXPECT_EQ(more.getCode(), 0);
    EXPECT_EQ(deviceIds(manager), (std::vector<u32>{2, 3}));
    // Slot 4 is no device id here. It counts as used because device 2 has a card in it.
    EXPECT_TRUE(manager.isSlotInUse(4, more));
    EXPECT_FALSE(manager.isSlotInUse(5, more));
}

TEST(DeviceInfoManager, RemovingGivesTheCardsBackAndFreesTheirSlots)
{
    nQVTest::tLeakCheck leaks;
    tDeviceInfoManager manager;
    tStatus2 status;
    manager.add(device({2, 4}), status);
    manager.add(device({3}), status);
    tCardInfoMap all;
    manager.collectCards(all, status);
    // Device 3 sits between the two slots of device 2, so the cards are merged by slot and not
    // listed device by device.
    EXPECT_EQ(keysOf(all), (std::vector<u32>{2, 3, 4}));

    EXPECT_EQ(keysOf(manager.remove(2, status)), (std::vector<u32>{2, 4}));
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_TRUE(keysOf(manager.remove(2, status)).empty());
    EXPECT_EQ(status.getCode(), kStatusNoSuchDevice);

    // Slot 4 went free with device 2, so a record with that slot alone now registers under id 4.
    tStatus2 again;
    manager.add(device({4}), again);
    EXPECT_EQ(again.getCode(), 0);
    EXPECT_EQ(deviceIds(manager), (std::vector<u32>{3, 4}));
}

TEST(DeviceInfoManager, AnEmptyRegistryCollectsNothingAndWritesNoEntry)
{
    nQVTest::tLeakCheck leaks;
    tDeviceInfoManager manager;
    tCardInfoMap cards;
    // The card put in beforehand shows that collectCards empties its target even when there is
    // nothing to collect.
    cards.map().insert(1, tCardInfo());
    tStatus2 status;
    manager.collectCards(cards, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(cards.map().empty());
    // An empty registry is written as a 64-bit count of zero and nothing else.
    EXPECT_EQ(nQVTest::bytesOf(manager.getDevices()), nQVTest::tBytes().u64(0).bytes());

    tStatus2 held;
    // With an error already held, add must register nothing, and slot 1 stays free.
    nQVKOR100::setError(held, -1);
    manager.add(device({1}), held);
    EXPECT_TRUE(manager.getDevices().map().empty());
    EXPECT_FALSE(manager.isSlotInUse(1, held));
}

// A failed add or remove leaves the registry as it was, and the registry works on afterwards.
TEST(DeviceInfoManager, FailedAllocationsLeaveTheRegistryAsItWas)
{
    nQVTest::tLeakCheck leaks;
    u64 points = nQVTest::sweepAllocations([](nQVTest::tFaultPoint point) {
        tDeviceInfoManager manager;
        tStatus2 status;
        manager.add(device({1}), status);
        // The record is built before arming, so the failure hits allocations of add and not those
        // of the test's own setup.
        const tDeviceInfo added = device({5, 6});
        point.arm();
        manager.add(added, status);
        // Past a failure that fired, allocations succeed again; without one, the sweep is done.
        if (nQVVEK100::nTest::injectedFailures() != 0) {
            EXPECT_EQ(status.getCode(), nQVKOR100::kStatusOutOfMemory) << point.n;
            EXPECT_EQ(deviceIds(manager), std::vector<u32>{1}) << point.n;
            // Without this the retry would run with the held error and add nothing.
            status.clear();
            manager.add(added, status);
        } else {
            // Disarms the failure that did not fire, so the checks below can allocate.
            nQVVEK100::nTest::failAllocation(0);
        }
        EXPECT_EQ(status.getCode(), 0) << point.n;
        ASSERT_NE(manager.get(5, status), nullptr);
        EXPECT_EQ(*manager.get(5, status), added);
    });
    EXPECT_GT(points, 0u);

    points = nQVTest::sweepAllocations([](nQVTest::tFaultPoint point) {
        tDeviceInfoManager manager;
        tStatus2 status;
        manager.add(device({2, 3}), status);
        point.arm();
        tCardInfoMap cards = manager.remove(2, status);
        if (nQVVEK100::nTest::injectedFailures() != 0) {
            EXPECT_EQ(status.getCode(), nQVKOR100::kStatusOutOfMemory) << point.n;
            // On failure the caller gets no cards and the device stays registered, so its cards
            // are never in both places or lost.
            EXPECT_TRUE(cards.map().empty()) << point.n;
            EXPECT_EQ(deviceIds(manager), std::vector<u32>{2}) << point.n;
        } else {
            nQVVEK100::nTest::failAllocation(0);
            EXPECT_EQ(keysOf(cards), (std::vector<u32>{2, 3}));
            EXPECT_TRUE(manager.getDevices().map().empty());
        }
    });
    EXPECT_GT(points, 0u);
}

}  // namespace

#include "carrier/utility/tCarrierInfo.h"
#include "carrier/utility/tDeviceInfo.h"
#include "lib/utils/createByName.h"
#include "status/tStatus.h"
#include "tests/carrier/utility/recordStreams.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace nQVTESSEL100;
using nQVTest::bytesOf;
using nQVTest::cardItems;
using nQVTest::guidItems;
using nQVTest::readFrom;
using nQVTest::tBytes;
using nQVTest::tCardItems;

constexpr std::array<u8, 16> kGUID = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

tCardInfo card(u32 slot, u32 present = 1, u32 simulated = 0)
{
    tCardInfo info;
    info.slot = slot;
    info.present = present;
    info.simulated = simulated;
    info.productID = 29968;
    return info;
}

tDeviceInfo device(std::initializer_list<tCardInfo> cards, const char* name = "matrix")
{
    tDeviceInfo info;
    for (const tCardInfo& c : cards) info.cards.map().insert(c.slot, c);
    info.deviceType = 29968;
    info.guid = tGUID(kGUID);
    info.name = name;
    return info;
}

void deleteObject(nQVULM100::tObject* object)
{
    i32 code = 0;
    object->getClass(code).deleteInstance(object, code);
}

TEST(CardInfo, StreamsSevenUnsignedValuesThenASignedPowerClass)
{
    nQVTest::tLeakCheck leaks;
    tBytes defaults;
    cardItems(defaults, {});
    EXPECT_EQ(bytesOf(tCardInfo()), defaults.bytes());

    // As user mode makes one: by name, from the stream.
    i32 code = 0;
    auto* info = nQVKOR100::createByName<tCardInfo>("nQVTESSEL100::tCardInfo", code);
    ASSERT_NE(info, nullptr);
    tBytes in;
    cardItems(in, {3, 1, 29968, 0x1234, 1, 1, 1, -1});
    readFrom(*info, in, code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(info->slot, 3u);
    EXPECT_EQ(info->cardCode, 0x1234u);
    EXPECT_EQ(info->optionFlag, 1u);
    EXPECT_EQ(info->powerClass, -1);
    EXPECT_EQ(bytesOf(*info), in.bytes());
    deleteObject(info);
}

TEST(CardInfo, AssignsOnlyFromACardRecordAndComparesAllEightValues)
{
    nQVTest::tLeakCheck leaks;
    tCardInfo target;
    tStatus2 status;
    target.assign(card(4), status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(target, card(4));

    target.assign(tGUID(kGUID), status);
    EXPECT_EQ(status.getCode(), nQVKOR100::kStatusWrongClass);
    EXPECT_EQ(target, card(4));

    const std::function<void(tCardInfo&)> changes[] = {
        [](tCardInfo& c) { c.slot = 5; },
        [](tCardInfo& c) { c.simulated = 1; },
        [](tCardInfo& c) { c.productID = 29969; },
        [](tCardInfo& c) { c.cardCode = 7; },
        [](tCardInfo& c) { c.enumerated = 1; },
        [](tCardInfo& c) { c.present = 0; },
        [](tCardInfo& c) { c.optionFlag = 1; },
        [](tCardInfo& c) { c.powerClass = 2; },
    };
    for (const auto& change : changes) {
        tCardInfo other = card(4);
        change(other);
        EXPECT_NE(other, card(4));
    }
}

TEST(CardInfoMap, ReadsTheFirstValueOfAKeyAndKeepsWhatCameBeforeAnError)
{
    nQVTest::tLeakCheck leaks;
    EXPECT_EQ(bytesOf(tCardInfoMap()), tBytes().u64(0).bytes());

    tBytes in;
    in.u64(3).u32(4);
    cardItems(in, {4, 0, 29968});
    in.u32(2);
    cardItems(in, {2, 0, 29969});
    in.u32(4);
    cardItems(in, {4, 0, 30475});  // a second value for key 4: dropped
    tCardInfoMap cards;
    i32 code = 0;
    readFrom(cards, in, code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(cards.map().size(), 2u);
    EXPECT_EQ(cards.map().find(4)->productID, 29968u);

    // Written in ascending key order.
    tBytes out;
    out.u64(2).u32(2);
    cardItems(out, {2, 0, 29969});
    out.u32(4);
    cardItems(out, {4, 0, 29968});
    EXPECT_EQ(bytesOf(cards), out.bytes());

    // A stream that ends inside its second entry keeps the first.
    tBytes cut;
    cut.u64(2).u32(6);
    cardItems(cut, {6});
    cut.u32(1).u32(1);
    readFrom(cards, cut, code);
    EXPECT_EQ(code, nQVULM100::kStatusEndOfData);
    ASSERT_EQ(cards.map().size(), 1u);
    EXPECT_NE(cards.map().find(6), nullptr);

    // An empty stream empties the map.
    code = 0;
    readFrom(cards, tBytes().u64(0), code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(cards.map().empty());
}

TEST(DeviceInfo, StreamsItsCardsTypeGUIDAndName)
{
    nQVTest::tLeakCheck leaks;
    tBytes expected;
    expected.u64(1).u32(3);
    cardItems(expected, {3, 0, 29968, 0xFFFFFFFF, 0, 1});
    expected.u32(29968);
    guidItems(expected, kGUID).str("matrix");
    tDeviceInfo written = device({card(3)});
    EXPECT_EQ(bytesOf(written), expected.bytes());

    tDeviceInfo read;
    i32 code = 0;
    readFrom(read, expected, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read, written);
    EXPECT_EQ(bytesOf(tDeviceInfo()), tBytes().u64(0).u32(29931).u64(0).u64(0).u32(0).bytes());
}

TEST(DeviceInfo, TheLowestSlotIsTheDeviceIdAndItsCardTheFirst)
{
    nQVTest::tLeakCheck leaks;
    tDeviceInfo info = device({card(5, 1, 0), card(2, 1, 1), card(3, 1, 0)});
    tStatus2 status;
    EXPECT_EQ(info.getDeviceId(status), 2u);
    EXPECT_EQ(info.getFirstCard(status).slot, 2u);
    EXPECT_EQ(info.isSimulated(status), 1u);
    EXPECT_EQ(info.getDeviceType(status), 29968u);
    EXPECT_EQ(info.allCardsPresent(status), 1u);
    EXPECT_EQ(status.getCode(), 0);

    // The present values are ANDed bit by bit into a start of 1: 3 and 3 give 1, 2 gives 0.
    struct tCase {
        u32 first, second, expected;
    };
    for (const tCase& c : {tCase{1, 0, 0}, tCase{3, 1, 1}, tCase{2, 1, 0}, tCase{3, 3, 1}}) {
        tDeviceInfo pair = device({card(1, c.first), card(2, c.second)});
        EXPECT_EQ(pair.allCardsPresent(status), c.expected) << c.first << " and " << c.second;
    }
}

TEST(DeviceInfo, GettersNeedACardAndGiveTheirFallbacksOnAnError)
{
    nQVTest::tLeakCheck leaks;
    const tDeviceInfo full = device({card(2)});
    const tDeviceInfo empty;
    struct tGetter {
        const char* name;
        std::function<u32(const tDeviceInfo&, tStatus2&)> get;
        u32 withoutCards, onError;
    };
    const tGetter getters[] = {
        {"device type", [](const tDeviceInfo& d, tStatus2& s) { return d.getDeviceType(s); }, 29931, 29931},
        {"simulated", [](const tDeviceInfo& d, tStatus2& s) { return d.isSimulated(s); }, 0, 0},
        {"all present", [](const tDeviceInfo& d, tStatus2& s) { return d.allCardsPresent(s); }, 0, 0},
        {"device id", [](const tDeviceInfo& d, tStatus2& s) { return d.getDeviceId(s); }, 0xFFFFFFFF, 0xFFFFFFFF},
        {"first card's slot", [](const tDeviceInfo& d, tStatus2& s) { return d.getFirstCard(s).slot; }, 0xFFFFFFFF,
            0xFFFFFFFF},
        // The card map itself, whatever the status holds.
        {"card count", [](const tDeviceInfo& d, tStatus2& s) { return u32(d.getCards(s).map().size()); }, 0, 1},
    };
    for (const tGetter& getter : getters) {
        tStatus2 noCards;
        EXPECT_EQ(getter.get(empty, noCards), getter.withoutCards) << getter.name;
        EXPECT_EQ(noCards.getCode(), nQVKOR100::kStatusCarrierRefused) << getter.name;

        tStatus2 held;
        nQVKOR100::setError(held, -1);
        EXPECT_EQ(getter.get(full, held), getter.onError) << getter.name;
        EXPECT_EQ(held.getCode(), -1) << getter.name;
    }
    tStatus2 held;
    nQVKOR100::setError(held, -1);
    EXPECT_EQ(&full.getFirstCard(held), &defaultCardInfo());
    EXPECT_EQ(&full.getCards(held), &full.cards);
}

TEST(DeviceInfo, EqualsOnlyWithTheSameCardsTypeGUIDAndName)
{
    nQVTest::tLeakCheck leaks;
    const tDeviceInfo base = device({card(2), card(3)});
    EXPECT_EQ(base, tDeviceInfo(base));
    const std::function<void(tDeviceInfo&)> changes[] = {
        [](tDeviceInfo& d) { d.cards.map().erase(3); },
        [](tDeviceInfo& d) { d.cards.map().find(3)->present = 0; },
        [](tDeviceInfo& d) {
            d.cards.map().erase(3);
            d.cards.map().insert(4, card(3));  // the same card under another key
        },
        [](tDeviceInfo& d) { d.deviceType = 29969; },
        [](tDeviceInfo& d) { d.guid = tGUID(); },
        [](tDeviceInfo& d) { d.name = "matrix2"; },
    };
    for (const auto& change : changes) {
        tDeviceInfo other = base;
        change(other);
        EXPECT_NE(other, base);
    }
}

tCarrierInfo carrier(bool withGUID)
{
    tCarrierInfo info;
    info.carrierID = 3;
    info.carrierType = 29810;
    info.linkValue1 = 1;
    info.neighbourID1 = 4;
    info.simulated = 1;
    tStatus2 status;
    if (withGUID) info.setGUID(tGUID(kGUID), status);
    EXPECT_EQ(status.getCode(), 0);
    return info;
}

tBytes& carrierValues(tBytes& bytes) { return bytes.u16(3).u32(29810).u32(1).u32(0).u16(4).u16(0xFFFF).u32(1); }

TEST(CarrierInfo, StreamsTheGUIDAsAWholeObjectWhenItHoldsOne)
{
    nQVTest::tLeakCheck leaks;
    tBytes without;
    carrierValues(without.u32(0));
    EXPECT_EQ(bytesOf(carrier(false)), without.bytes());

    tBytes with;
    guidItems(with.u32(1).str("nQVTESSEL100::tGUID"), kGUID);
    carrierValues(with);
    EXPECT_EQ(bytesOf(carrier(true)), with.bytes());

    tCarrierInfo read;
    i32 code = 0;
    readFrom(read, with, code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(read, carrier(true));

    // A presence of 0 leaves the GUID held in place.
    readFrom(read, without, code);
    ASSERT_EQ(code, 0);
    ASSERT_NE(read.getGUID(), nullptr);
    EXPECT_EQ(read.getGUID()->get().bytes(), kGUID);
}

TEST(CarrierInfo, RefusesAndDeletesAStreamedObjectOfAnotherClass)
{
    nQVTest::tLeakCheck leaks;
    tBytes in;
    cardItems(in.u32(1).str("nQVTESSEL100::tCardInfo"), {});
    in.u16(9).u32(1).u32(1).u32(1).u16(1).u16(1).u32(0);
    tCarrierInfo read = carrier(true);
    i32 code = 0;
    readFrom(read, in, code);
    EXPECT_EQ(code, nQVKOR100::kStatusWrongClass);
    EXPECT_EQ(read.getGUID(), nullptr);
    EXPECT_EQ(read.carrierID, 3u);
}

TEST(CarrierInfo, ComparesAndAssignsItsGUIDToo)
{
    nQVTest::tLeakCheck leaks;
    EXPECT_EQ(carrier(false), carrier(false));
    EXPECT_EQ(carrier(true), carrier(true));
    EXPECT_NE(carrier(true), carrier(false));
    tCarrierInfo otherGUID = carrier(false);
    tStatus2 status;
    otherGUID.setGUID(tGUID(std::array<u8, 16>{9}), status);
    EXPECT_NE(otherGUID, carrier(true));

    // The copy owns a GUID of its own.
    tCarrierInfo target;
    const tCarrierInfo source = carrier(true);
    target.assign(source, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(target, source);
    EXPECT_NE(target.getGUID(), source.getGUID());
    target.assign(target, status);
    EXPECT_EQ(target, source);
    target.assign(carrier(false), status);
    EXPECT_EQ(target.getGUID(), nullptr);

    target.assign(card(1), status);
    EXPECT_EQ(status.getCode(), nQVKOR100::kStatusWrongClass);

    tStatus2 wrong;
    tCarrierInfo held = carrier(true);
    held.setGUID(card(1), wrong);
    EXPECT_EQ(wrong.getCode(), nQVKOR100::kStatusWrongClass);
    EXPECT_EQ(held.getGUID(), nullptr);
}

TEST(GUIDVector, ReservesOnlyWhatTheStreamCanBack)
{
    nQVTest::tLeakCheck leaks;
    tBytes two;
    guidItems(guidItems(two.u64(2), kGUID), {});
    tGUIDVector guids;
    i32 code = 0;
    readFrom(guids, two, code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(guids.elements().size(), 2u);
    EXPECT_EQ(guids.elements()[0].get().bytes(), kGUID);
    EXPECT_TRUE(guids.elements()[1].isNull());
    EXPECT_EQ(bytesOf(guids), two.bytes());

    // A count of 2^40 with one GUID behind it: the read ends at the data, not at the allocator.
    tBytes huge;
    guidItems(huge.u64(u64{1} << 40), kGUID);
    readFrom(guids, huge, code);
    EXPECT_EQ(code, nQVULM100::kStatusEndOfData);
    EXPECT_EQ(guids.elements().size(), 1u);
}

// A clone is a whole copy, or it reports -50352: no failed allocation goes unreported.
template <class T> void expectWholeClonesOrOutOfMemory(const T& original)
{
    u64 points = nQVTest::sweepAllocations([&](nQVTest::tFaultPoint point) {
        i32 code = 0;
        point.arm();
        nQVULM100::iCloneable* copy = original.clone(code);
        if (nQVVEK100::nTest::injectedFailures() != 0) {
            EXPECT_EQ(code, nQVKOR100::kStatusOutOfMemory) << point.n;
        } else {
            nQVVEK100::nTest::failAllocation(0);
            EXPECT_EQ(code, 0);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(bytesOf(*nQVULM100::brokerCast<T>(copy)), bytesOf(original));
        }
        if (copy != nullptr) deleteObject(copy);
    });
    EXPECT_GT(points, 1u);
}

TEST(CarrierRecords, ClonesAreWholeOrReportOutOfMemory)
{
    nQVTest::tLeakCheck leaks;
    tCardInfoMap cards;
    cards.map().insert(2, card(2));
    cards.map().insert(5, card(5));
    tDeviceInfoMap devices;
    devices.map().insert(2, device({card(2), card(3)}));
    tGUIDMap guidMap;
    guidMap.map().insert(7, tGUID(kGUID));
    tGUIDVector guids;
    guids.elements().pushBack(tGUID(kGUID));

    expectWholeClonesOrOutOfMemory(cards);
    expectWholeClonesOrOutOfMemory(device({card(2)}));
    expectWholeClonesOrOutOfMemory(devices);
    expectWholeClonesOrOutOfMemory(guidMap);
    expectWholeClonesOrOutOfMemory(guids);
    expectWholeClonesOrOutOfMemory(carrier(true));
}

}  // namespace
